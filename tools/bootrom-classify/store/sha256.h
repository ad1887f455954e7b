// The SHA-256 of a capture's bytes (OpenSSL's libcrypto), fed piece by piece: the content
// by which the fleet's database knows a capture, whatever its name.
//
//   Sha256 sha;
//   sha.add(bytes, size);       // each piece in order
//   const std::string hex = sha.hex();   // once, at the end: 64 lowercase hex digits
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace bootrom_classify {

class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void add(const char* bytes, std::size_t size);
  std::string hex();

 private:
  struct Context;
  std::unique_ptr<Context> context;
};

}  // namespace bootrom_classify
