/*
 * Checks the Base64 and AES-CBC helpers that the storage code offers, using fixed texts, a
 * published cipher vector and round trips. Hex and FromHex convert between raw bytes and readable
 * digits for the vector test. Malformed input must be reported by a false return, not by an
 * exception.
 */
#include <gtest/gtest.h>

#include "platform/storage/storage.h"

namespace {

std::string Hex(std::string_view bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  // Reading the bytes as unsigned keeps the shift from giving a negative index for values of 0x80
  // and above.
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}
std::string FromHex(std::string_view hex) {
  std::string out;
  // Comparing i + 1 with the size avoids subtracting from an unsigned zero on empty input, and it
  // drops an odd last digit.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  return out;
}

TEST(Base64, DecodesValidTextExactly) {
  // Canonical marks texts the encoder would produce itself. Whitespace around the text is accepted
  // when decoding but cannot come back from encoding.
  struct Case { const char* text; const char* bytes; bool canonical; };
  const Case cases[] = {
      {"", "", true},         {"Zg==", "f", true},         {"Zm8=", "fo", true},
      {"Zm9v", "foo", true},  {"Zm9vYmFy", "foobar", true}, {"  Zm9vYg==\n", "foob", false},
  };
  for (auto& c : cases) {
    // Starting from junk proves that decoding replaces the output instead of appending to it, even
    // for empty text.
    std::string out = "junk";
    ASSERT_TRUE(Base64Decode(c.text, out)) << c.text;
    EXPECT_EQ(out, c.bytes) << c.text;
    if (c.canonical) {
      EXPECT_EQ(Base64Encode(c.bytes), c.text);
    }
  }
}

TEST(Base64, RejectsMalformedText) {
  // The cases cover a wrong length, data after padding, a lone symbol (6 bits, less than a byte),
  // whitespace inside the text, a foreign character, leading padding and two texts joined
  // together.
  for (const char* bad : {"Zg=", "Zg=a", "Z===", "Zm9v\nYmFy", "Zm9v!mFy", "=Zm9", "Zg==Zg=="}) {
    std::string out = "kept";
    EXPECT_FALSE(Base64Decode(bad, out)) << bad;
    EXPECT_EQ(out, "kept");
  }
}

TEST(Aes, MatchesTheNistVectorAndRoundTrips) {
  // SP 800-38A F.2.5, CBC-AES256 encryption, first block.
  std::string key = FromHex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
  std::string iv = FromHex("000102030405060708090a0b0c0d0e0f");
  std::string plain = FromHex("6bc1bee22e409f96e93d7e117393172a");
  std::string cipher;
  // Comparing with a published result catches a mistake made alike in encryption and decryption,
  // which a round trip alone would miss.
  ASSERT_TRUE(AesCbcEncrypt(key, iv, plain, cipher));
  ASSERT_EQ(cipher.size(), 32u);  // a whole pad block follows 16 bytes of plaintext
  EXPECT_EQ(Hex(cipher.substr(0, 16)), "f58c4c04d6e5f1ba779eabfb5f7bfbd6");
  // The lengths sit around the block size: 0, 1 and 15 bytes give one block of 16, 17 give 32, and
  // 1000 give 1008.
  for (size_t len : {0u, 1u, 15u, 17u, 1000u}) {
    std::string p(len, 'a'), c, back;
    ASSERT_TRUE(AesCbcEncrypt(key, iv, p, c));
    EXPECT_EQ(c.size() % 16, 0u);
    EXPECT_GE(c.size(), 16u);
    ASSERT_TRUE(AesCbcDecrypt(key, iv, c, back));
    EXPECT_EQ(back, p);
  }
}

TEST(Aes, RejectsBadInput) {
  std::string key(32, 'k'), iv(16, 'v'), c, out, error;
  ASSERT_TRUE(AesCbcEncrypt(key, iv, "hello world", c));
  EXPECT_FALSE(AesCbcDecrypt(key, iv, c.substr(0, 8), out, &error));  // not whole blocks
  EXPECT_FALSE(AesCbcDecrypt(key, iv, "", out, &error));
  EXPECT_FALSE(AesCbcEncrypt(std::string(31, 'k'), iv, "x", out, &error));
  EXPECT_NE(error.find("32"), std::string::npos);
  EXPECT_FALSE(AesCbcEncrypt(key, std::string(8, 'v'), "x", out, &error));
  // Wrong vector alters only the first block; wrong key nearly always breaks the padding.
  std::string wrongKey(32, 'K');
  int passed = 0;
  for (int i = 0; i < 50; ++i) {
    wrongKey[0] = static_cast<char>(i);
    passed += AesCbcDecrypt(wrongKey, iv, c, out) ? 1 : 0;
  }
  // A wrong key still passes when the garbage happens to end in valid padding, roughly once in 256
  // tries. Fifty keys should give about 0.2 passes, so fewer than five is a loose bound.
  EXPECT_LT(passed, 5);
}

}  // namespace
