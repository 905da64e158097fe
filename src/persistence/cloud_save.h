#pragma once
// The cloud save slot: one named save of the player's platform account holding
// one file with the save record. The slot moves bytes and reports outcomes; it
// never parses the payload.

#include <optional>
#include <string>

#include "platform/services/services.h"

enum class CloudLoadStatus { Failed = 0, NotFound = 1, Found = 2 };

struct CloudLoadResult {
  CloudLoadStatus Status = CloudLoadStatus::Failed;
  std::optional<std::string> Payload;  // the bytes read, with Found

  CloudLoadResult() = default;
  CloudLoadResult(CloudLoadStatus status, std::optional<std::string> payload)
      : Status(status), Payload(std::move(payload)) {}
  static CloudLoadResult Failed() { return {CloudLoadStatus::Failed, std::nullopt}; }
  static CloudLoadResult NotFound() { return {CloudLoadStatus::NotFound, std::nullopt}; }
  static CloudLoadResult Found(std::string payload) { return {CloudLoadStatus::Found, std::move(payload)}; }
};

class ICloudSaveService {
 public:
  virtual ~ICloudSaveService() = default;
  // A signed-in account exists.
  virtual bool IsAvailable() = 0;
  // Reads the slot's file. Never fails: every outcome is a result.
  virtual Future<CloudLoadResult> LoadAsync() = 0;
  // Writes the bytes as the slot's file and commits; true when committed. Never fails.
  virtual Future<bool> SaveAsync(std::string payload, std::string description) = 0;
};

// The slot over the platform services' saved games, reached through the account
// held by PlatformAccountService. Holds no state.
class PlatformCloudSaveService : public ICloudSaveService {
 public:
  static constexpr const char* SlotName = "pondwander";
  static constexpr const char* FileName = "save-data";

  bool IsAvailable() override;
  Future<CloudLoadResult> LoadAsync() override;
  // The description is not stored by this slot.
  Future<bool> SaveAsync(std::string payload, std::string description) override;

 private:
  static Task<CloudLoadResult> Load(std::shared_ptr<PlatformAccount> account);
  static Task<bool> Save(std::shared_ptr<PlatformAccount> account, std::string payload);
};
