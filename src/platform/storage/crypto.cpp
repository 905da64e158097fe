/*
 * Encrypts and decrypts byte strings with AES-256-CBC through OpenSSL, and converts bytes to and
 * from base64 text. Both AES directions share one helper that checks the key and vector sizes,
 * runs OpenSSL's init, update and final steps, and hands over its output only once the last step
 * has succeeded. The key and vector are raw bytes here, so settings kept as base64 have to be
 * decoded first. Failures come back as false; the AES calls can also give a reason, the base64
 * decoder cannot.
 */
#include <openssl/err.h>
#include <openssl/evp.h>

#include <memory>

#include "platform/storage/storage.h"

namespace {

void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

// Reports the oldest queued OpenSSL error and clears the rest, so a later failure is not explained
// by a stale entry. With an empty queue the text is just `what`.
std::string OpenSslError(const char* what) {
  unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return what;
  char buf[256];
  ERR_error_string_n(code, buf, sizeof buf);
  return std::string(what) + " (" + buf + ")";
}

bool IsBase64Char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool Cipher(bool encrypt, std::string_view key, std::string_view iv, std::string_view in, std::string& out,
            std::string* error) {
  if (key.size() != 32) {
    SetError(error, "the AES key must be 32 bytes, not " + std::to_string(key.size()));
    return false;
  }
  if (iv.size() != 16) {
    SetError(error, "the AES vector must be 16 bytes, not " + std::to_string(iv.size()));
    return false;
  }
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  if (!ctx) {
    SetError(error, OpenSslError("cannot create a cipher"));
    return false;
  }
  if (EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                        reinterpret_cast<const unsigned char*>(iv.data()), encrypt ? 1 : 0) != 1) {
    SetError(error, OpenSslError("cannot set up AES-256-CBC"));
    return false;
  }
  // Padding adds 1 to 16 bytes, so 16 spare bytes are enough: 5 bytes encrypt to 16, and 16 bytes
  // to 32.
  std::string result(in.size() + 16, '\0');
  int n = 0, total = 0;
  if (EVP_CipherUpdate(ctx.get(), reinterpret_cast<unsigned char*>(result.data()), &n,
                       reinterpret_cast<const unsigned char*>(in.data()), static_cast<int>(in.size())) != 1) {
    SetError(error, OpenSslError(encrypt ? "encryption failed" : "decryption failed"));
    return false;
  }
  total = n;
  // Encryption writes the last padded block here; decryption checks and strips the padding. Either
  // way the bytes go behind the `total` already written.
  if (EVP_CipherFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(result.data()) + total, &n) != 1) {
    SetError(error, OpenSslError(encrypt ? "encryption failed" : "padding is invalid and cannot be removed"));
    return false;
  }
  total += n;
  result.resize(static_cast<size_t>(total));
  out = std::move(result);
  return true;
}

}  // namespace

std::string Base64Encode(std::string_view bytes) {
  // Four characters for each started group of three bytes: 4 bytes give 4 * ((4 + 2) / 3) = 8.
  std::string out(4 * ((bytes.size() + 2) / 3), '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<size_t>(n));
  return out;
}

bool Base64Decode(std::string_view text, std::string& out) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  if (text.size() % 4 != 0) return false;
  // EVP_DecodeBlock accepts malformed padding ("Zg=a") and counts the padding in
  // its length, so check the text ourselves and trim by the '=' count.
  size_t pad = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '=') {
      // Padding may stand only in the last two places: in 8 characters, index 6 passes but index 5
      // does not, as 5 + 2 < 8.
      if (i + 2 < text.size()) return false;
      ++pad;
    } else if (pad > 0 || !IsBase64Char(c)) {
      return false;
    }
  }
  if (pad > 2) return false;
  std::string result(3 * (text.size() / 4), '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(result.data()),
                          reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (n < 0) return false;
  // "Zg==" decodes to 3 bytes, two of them standing for padding; taking off `pad` leaves the
  // single byte "f".
  result.resize(static_cast<size_t>(n) - pad);
  out = std::move(result);
  return true;
}

bool AesCbcEncrypt(std::string_view key, std::string_view iv, std::string_view plain, std::string& out,
                   std::string* error) {
  return Cipher(true, key, iv, plain, out, error);
}

bool AesCbcDecrypt(std::string_view key, std::string_view iv, std::string_view cipher, std::string& out,
                   std::string* error) {
  // Padding makes even an empty plaintext encrypt to 16 bytes, so an empty input can't be a
  // ciphertext.
  if (cipher.empty() || cipher.size() % 16 != 0) {
    SetError(error, "the ciphertext is not whole AES blocks (" + std::to_string(cipher.size()) + " bytes)");
    return false;
  }
  return Cipher(false, key, iv, cipher, out, error);
}
