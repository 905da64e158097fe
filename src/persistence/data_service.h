#pragma once
// The JSON file store: one record per file under the persistent data folder, as
// compact JSON, plain or encrypted (AES-256-CBC, PKCS#7, bare ciphertext).

#include <optional>
#include <stdexcept>
#include <string>

#include "platform/core/core.h"
#include "platform/storage/storage.h"

// A load failure of the store other than a missing file (unreadable file, key
// or vector that does not fit, bad padding). Text that is no JSON of the record
// arrives as JsonError.
class DataServiceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A file store of records by relative path ("/name.json"; the path carries its
// separator). Records are structs with a Describe (see storage.h).
class IDataService {
 public:
  virtual ~IDataService() = default;

  // Writes `data` in the chosen form; false when any step failed (logged here as
  // "Unable to save data due to: ..."). A failed write leaves the previous file as it was.
  template <class T>
  bool SaveData(const std::string& relativePath, const T& data, bool encrypted) {
    std::string json;
    try {
      json = ToJson(data);
    } catch (const std::exception& e) {
      LogSaveFailure(e.what());
      return false;
    }
    return SaveText(relativePath, json, encrypted);
  }

  // Moves the file at `relativePath` aside to that path + UnreadableSuffix, replacing
  // an older one there, so that a file which failed to load (damaged, or written
  // under another key or vector) survives the write that replaces it. The new path
  // is logged. True when nothing is left in the way (also when there was no file);
  // false, logged, when the file could not be moved.
  virtual bool KeepAside(const std::string& relativePath) = 0;
  static constexpr const char* UnreadableSuffix = ".unreadable";

  // SaveData over a file whose last load may have failed: while `loadFailed` is
  // set the file is first kept aside, and `loadFailed` is cleared once it is out
  // of the way. False when it could not be moved (nothing is written) or the write failed.
  template <class T>
  bool SaveDataKeepingUnreadable(const std::string& relativePath, const T& data, bool encrypted, bool& loadFailed) {
    if (loadFailed) {
      if (!KeepAside(relativePath)) return false;
      loadFailed = false;
    }
    return SaveData(relativePath, data, encrypted);
  }

  // Reads the record. No file: a warning and no record. Any other failure is
  // logged ("Failed to load data due to: ...") and thrown on to the caller.
  template <class T>
  std::optional<T> LoadData(const std::string& relativePath, bool encrypted) {
    std::optional<std::string> text = LoadText(relativePath, encrypted);
    if (!text) return std::nullopt;
    try {
      return FromJson<T>(*text);
    } catch (const JsonError& e) {
      if (!encrypted) {
        LogLoadFailure(e.what());
        throw;
      }
      // The parser's message quotes the text it read; none of a decrypted file may reach the log.
      const JsonError opaque("the decrypted file is not a valid record (a damaged file, or another key or vector)");
      LogLoadFailure(opaque.what());
      throw opaque;
    }
  }

 protected:
  // The JSON text of one record to the file; logs its own failures.
  virtual bool SaveText(const std::string& relativePath, const std::string& json, bool encrypted) = 0;
  // The JSON text of the file, or nothing when there is no file; logs and throws
  // DataServiceError on other failures.
  virtual std::optional<std::string> LoadText(const std::string& relativePath, bool encrypted) = 0;
  static void LogSaveFailure(const std::string& message);
  static void LogLoadFailure(const std::string& message);
};

class JsonDataService : public IDataService {
 public:
  // Key and vector from the storage settings (authored in content/settings/storage.json).
  JsonDataService();
  // Key (32 bytes) and vector (16 bytes) as base64 text.
  JsonDataService(std::string aesKeyBase64, std::string aesIvBase64);

  // The full path of a relative path: data folder + relative path.
  static std::string FullPath(const std::string& relativePath);
  bool KeepAside(const std::string& relativePath) override;

 protected:
  bool SaveText(const std::string& relativePath, const std::string& json, bool encrypted) override;
  std::optional<std::string> LoadText(const std::string& relativePath, bool encrypted) override;

 private:
  // Encrypts the text's UTF-8 bytes (identical to ASCII for ASCII text).
  bool WriteEncryptedData(const std::string& json, std::string& cipher, std::string& error) const;
  // Reads, decrypts and decodes a whole file given by its full path; throws DataServiceError.
  std::string ReadEncryptedData(const std::string& path) const;
  void DecodeKey(std::string& key, std::string& iv) const;

  std::string aesKeyBase64_;
  std::string aesIvBase64_;
};

// Decodes stored text to UTF-8: a UTF-8 byte-order mark is dropped, UTF-16 text
// with its byte-order mark is converted; anything else is taken as UTF-8.
std::string DecodeStoredText(std::string bytes);
