/*
 * Stores text as files under the data folder, optionally encrypted, and turns stored bytes back
 * into UTF-8 text. The templates in the header convert records to and from JSON and call SaveText
 * and LoadText here. Saving reports failure by returning false, whereas loading logs and throws,
 * with a missing file as the one quiet case. Both encrypted paths get their key and vector from
 * DecodeKey, so a file is readable only with the settings it was written under.
 */
#include "persistence/data_service.h"

void IDataService::LogSaveFailure(const std::string& message) {
  Log::Error("Unable to save data due to: " + message);
}

void IDataService::LogLoadFailure(const std::string& message) {
  Log::Error("Failed to load data due to: " + message);
}

JsonDataService::JsonDataService()
    : aesKeyBase64_(Storage::Config().aesKeyBase64), aesIvBase64_(Storage::Config().aesIvBase64) {}

JsonDataService::JsonDataService(std::string aesKeyBase64, std::string aesIvBase64)
    : aesKeyBase64_(std::move(aesKeyBase64)), aesIvBase64_(std::move(aesIvBase64)) {}

// Plain concatenation, so the relative path must start with its separator: folder "/data" and
// "/name.json" give "/data/name.json", while "name.json" would give "/dataname.json".
std::string JsonDataService::FullPath(const std::string& relativePath) { return Storage::DataFolder() + relativePath; }

void JsonDataService::DecodeKey(std::string& key, std::string& iv) const {
  // Decoded on every use, so a changed setting takes effect at the next call.
  if (!Base64Decode(aesKeyBase64_, key) || key.size() != 32)
    throw DataServiceError("the configured AES key is not 32 bytes of base64");
  if (!Base64Decode(aesIvBase64_, iv) || iv.size() != 16)
    throw DataServiceError("the configured AES vector is not 16 bytes of base64");
}

bool JsonDataService::WriteEncryptedData(const std::string& json, std::string& cipher, std::string& error) const {
  std::string key, iv;
  // DecodeKey throws, but saving reports through the return value, so the exception is turned into
  // an error text for SaveText to log.
  try {
    DecodeKey(key, iv);
  } catch (const DataServiceError& e) {
    error = e.what();
    return false;
  }
  return AesCbcEncrypt(key, iv, json, cipher, &error);
}

bool JsonDataService::SaveText(const std::string& relativePath, const std::string& json, bool encrypted) {
  const std::string path = FullPath(relativePath);
  std::string bytes, error;
  if (encrypted) {
    if (!WriteEncryptedData(json, bytes, error)) {
      LogSaveFailure(error);
      return false;
    }
  } else {
    bytes = json;
  }
  // The new content goes to a temporary file that replaces the old one only once
  // it is complete on disk: a crash or a full disk keeps the last good file.
  if (!WriteFileAtomic(path, bytes, &error)) {
    LogSaveFailure(error);
    return false;
  }
  return true;
}

std::string JsonDataService::ReadEncryptedData(const std::string& path) const {
  std::string cipher, error;
  if (!ReadWholeFile(path, cipher, &error)) throw DataServiceError(error);
  std::string key, iv, plain;
  DecodeKey(key, iv);
  if (!AesCbcDecrypt(key, iv, cipher, plain, &error)) throw DataServiceError(error);
  // Decoding has to follow decryption because a byte-order mark, if present, is part of the
  // encrypted text.
  return DecodeStoredText(std::move(plain));
}

std::optional<std::string> JsonDataService::LoadText(const std::string& relativePath, bool encrypted) {
  const std::string path = FullPath(relativePath);
  if (!FileExists(path)) {
    Log::Warning("Cannot load file at " + path + ". File does not exist! Returning default(T).");
    return std::nullopt;
  }
  try {
    if (encrypted) return ReadEncryptedData(path);
    std::string bytes, error;
    if (!ReadWholeFile(path, bytes, &error)) throw DataServiceError(error);
    return DecodeStoredText(std::move(bytes));
  } catch (const DataServiceError& e) {
    // Errors from both the plain and the encrypted branch are logged once here, then rethrown so
    // the caller can tell a damaged file from a missing one.
    LogLoadFailure(e.what());
    throw;
  }
}

bool JsonDataService::KeepAside(const std::string& relativePath) {
  const std::string path = FullPath(relativePath);
  if (!FileExists(path)) return true;
  const std::string aside = path + UnreadableSuffix;
  std::string error;
  if (!RenameFile(path, aside, &error)) {
    Log::Error("Unable to keep the unreadable file " + path + " aside: " + error);
    return false;
  }
  Log::Warning("Kept the unreadable file " + path + " as " + aside + "; a fresh one takes its place.");
  return true;
}

std::string DecodeStoredText(std::string bytes) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  if (bytes.size() >= 3 && byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF) return bytes.substr(3);
  if (bytes.size() >= 2 && ((byte(0) == 0xFF && byte(1) == 0xFE) || (byte(0) == 0xFE && byte(1) == 0xFF))) {
    bool little = byte(0) == 0xFF;
    std::string out;
    auto unit = [&](size_t i) -> uint32_t {
      return little ? (byte(i) | (byte(i + 1) << 8)) : ((byte(i) << 8) | byte(i + 1));
    };
    // Starts after the two-byte mark and needs a full pair each round, so an odd trailing byte is
    // dropped. With the mark FF FE, the bytes 41 00 give 0x0041, "A".
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
      uint32_t u = unit(i);
      // A high surrogate combines with the low one after it: D83D DE00 gives 0x10000 + (0x3D <<
      // 10) + 0x200 = 0x1F600. The extra step of i skips the low half, and the bound keeps unit(i
      // + 2) inside the buffer.
      if (u >= 0xD800 && u < 0xDC00 && i + 3 < bytes.size()) {
        uint32_t low = unit(i + 2);
        if (low >= 0xDC00 && low < 0xE000) {
          Utf8::Append(out, static_cast<char32_t>(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00)));
          i += 2;
          continue;
        }
      }
      // A surrogate without its partner becomes the replacement character U+FFFD, and the unit
      // after it is still decoded on its own.
      Utf8::Append(out, static_cast<char32_t>((u >= 0xD800 && u < 0xE000) ? 0xFFFD : u));
    }
    return out;
  }
  return bytes;
}
