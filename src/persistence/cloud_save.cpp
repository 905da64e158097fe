/*
 * Reads and writes the one cloud slot through the account that PlatformAccountService currently
 * holds. The public methods look up the signed-in account and answer at once when there is none;
 * otherwise they hand it to a coroutine that opens the slot, transfers the bytes and closes it.
 * Exceptions caught there become a log line or a NotFound result, so callers look at the outcome
 * instead of catching.
 */
#include "persistence/cloud_save.h"

#include "persistence/account.h"

namespace {
std::shared_ptr<PlatformAccount> SignedInAccount() {
  PlatformAccountService* accounts = PlatformAccountService::Instance();
  if (!accounts || !accounts->IsAuthenticated()) return nullptr;
  return accounts->Account;
}
}  // namespace

bool PlatformCloudSaveService::IsAvailable() { return SignedInAccount() != nullptr; }

Future<CloudLoadResult> PlatformCloudSaveService::LoadAsync() {
  auto account = SignedInAccount();
  if (!account) {
    Promise<CloudLoadResult> p;
    p.SetValue(CloudLoadResult::Failed());
    return p.GetFuture();
  }
  return Load(std::move(account));
}

Task<CloudLoadResult> PlatformCloudSaveService::Load(std::shared_ptr<PlatformAccount> account) {
  std::shared_ptr<SaveGame> save;
  // Stays empty until an outcome is known; if it is still empty after the try block, the read
  // failed and the answer is Failed.
  std::optional<CloudLoadResult> result;
  std::string failure;
  try {
    auto saving = co_await account->GetSavingSystem();
    save = co_await saving->OpenForRead(SlotName);
    bool present = co_await save->Contains(FileName);
    if (!present) {
      result = CloudLoadResult::NotFound();
    } else {
      std::string bytes = co_await save->Read(FileName);
      result = CloudLoadResult::Found(std::move(bytes));
    }
  } catch (const ServiceError& e) {
    // Treated like Contains returning false, so a player with no cloud save yet is told apart from
    // a failed read.
    if (e.Kind() == ServiceFailure::FileNotFound) result = CloudLoadResult::NotFound();
    else failure = std::string("<b>CloudSave</b>: read failed (") + ServiceFailureName(e.Kind()) + "). " + e.what();
  } catch (const std::exception& e) {
    failure = std::string("<b>CloudSave</b>: read failed (Exception). ") + e.what();
  }
  if (save) save->Close();
  if (!result) {
    Log::Warning(failure);
    result = CloudLoadResult::Failed();
  }
  co_return *result;
}

Future<bool> PlatformCloudSaveService::SaveAsync(std::string payload, std::string /*description*/) {
  auto account = SignedInAccount();
  // An empty payload is refused before the slot is opened, so it cannot replace stored data.
  if (!account || payload.empty()) {
    Promise<bool> p;
    p.SetValue(false);
    return p.GetFuture();
  }
  return Save(std::move(account), std::move(payload));
}

Task<bool> PlatformCloudSaveService::Save(std::shared_ptr<PlatformAccount> account, std::string payload) {
  std::shared_ptr<SaveGame> save;
  bool committed = false;
  try {
    auto saving = co_await account->GetSavingSystem();
    save = co_await saving->OpenForWrite(SlotName);
    co_await save->Write(FileName, std::move(payload));
    co_await save->Commit();
    committed = true;
  } catch (const ServiceError& e) {
    if (e.Kind() == ServiceFailure::NotEnoughSpace) Log::Error(std::string("<b>CloudSave</b>: not enough space. ") + e.what());
    else Log::Warning(std::string("<b>CloudSave</b>: commit failed. ") + e.what());
  } catch (const std::exception& e) {
    Log::Warning(std::string("<b>CloudSave</b>: commit failed. ") + e.what());
  }
  // Placed after the handlers so that success and failure both close the slot; null when opening
  // it failed.
  if (save) save->Close();
  co_return committed;
}
