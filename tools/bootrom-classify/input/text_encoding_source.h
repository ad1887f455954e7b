// withTextDecoding puts a TextDecoder on top of an input's bytes, so that a UTF-16 log
// (as Windows tools save it) is read as UTF-8 and a UTF-8 byte-order mark disappears;
// other bytes pass unchanged, without a copy.
//
//   std::unique_ptr<ByteSource> in = withTextDecoding(withDecompression(open(path)),
//       [&](std::uint64_t position, const std::string& reason) { warn(name, position, reason); });
//
// When the content starts anew (a followed file was replaced), the new content's
// encoding is recognised afresh and positions count from its start.
#pragma once

#include <memory>

#include "byte_source.h"
#include "text_encoding.h"

namespace bootrom_classify {

std::unique_ptr<ByteSource> withTextDecoding(std::unique_ptr<ByteSource> source,
                                             TextDecoder::BrokenReport onBroken);

}  // namespace bootrom_classify
