// GzipSource reads gzip-compressed bytes from the source below it and gives them
// uncompressed, in bounded memory; members written one after another (as `cat a.gz
// b.gz` makes them) are read as one text. Damaged or cut-off data is a ReadError, after
// every byte that zlib gave before the fault, naming the compressed byte at which it was
// found; the members before a damaged one are read whole. A stop (Ctrl-C) is the end of
// the input, not a cut-off file.
//
// withDecompression looks at an input's first bytes and puts a GzipSource on top only
// when they are the gzip magic number: the content decides, never the name.
//
//   std::unique_ptr<ByteSource> in = withDecompression(openDescriptorFile(path));
#pragma once

#include <memory>
#include <string>

#include "byte_source.h"

namespace bootrom_classify {

std::unique_ptr<ByteSource> withDecompression(std::unique_ptr<ByteSource> source);

// Whether the regular file at `path` starts with the gzip magic number (false when it
// cannot be read, or is no regular file): a compressed capture is complete, and is read whole
// rather than followed.
bool startsCompressed(const std::string& path);

}  // namespace bootrom_classify
