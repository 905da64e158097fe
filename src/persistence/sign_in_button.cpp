/*
 * Keeps the button disabled until the account service has initialised, then shows either the
 * account's name or the sign-in offer. Both the start-up path and a click end in ShowState, which
 * switches the two objects and the button together.
 */
#include "persistence/sign_in_button.h"

void SignInButton::SetInteractable(bool interactable) {
  if (Button* b = _button.Get()) b->SetInteractable(interactable);
}

void SignInButton::OnEnable() {
  SetInteractable(false);
  ShowWhenInitialized();
}

Task<void> SignInButton::ShowWhenInitialized() {
  Ref<SignInButton> self(this);
  PlatformAccountService* accounts = PlatformAccountService::Instance();
  if (!accounts) co_return;
  Future<void> init = accounts->WaitForInitializationAsync();
  if (!init.Valid()) co_return;
  try {
    co_await init;
  } catch (...) {
    co_return;  // the platform layer failed: the button stays non-interactive
  }
  // The Ref is tested first because IsActiveAndEnabled needs a living component.
  if (!self || !IsActiveAndEnabled()) co_return;
  PlatformAccountService* now = PlatformAccountService::Instance();
  ShowState(now && now->IsAuthenticated());
}

void SignInButton::ShowState(bool signedIn) {
  if (SceneObject* o = _signedIn.Get()) o->SetActive(signedIn);
  if (SceneObject* o = _notSignedIn.Get()) o->SetActive(!signedIn);
  // Also enables the button again after a failed sign-in, so the player can retry.
  SetInteractable(!signedIn);
  if (!signedIn) return;
  PlatformAccountService* accounts = PlatformAccountService::Instance();
  if (accounts && accounts->Account) ShowName(accounts->Account);
}

// The shared pointer is taken by value, so the coroutine keeps the account alive while the name is
// fetched.
Task<void> SignInButton::ShowName(std::shared_ptr<PlatformAccount> account) {
  Ref<SignInButton> self(this);
  std::string name;
  try {
    name = co_await account->GetName();
  } catch (const std::exception& e) {
    Log::Warning(std::string("<b>Sign In</b>: could not read the account name. ") + e.what());
    co_return;
  }
  if (!self) co_return;
  if (UiText* t = _accountName.Get()) t->SetText(name);
}

void SignInButton::Click() {
  if (Device::InternetReachability() == NetworkReachability::NotReachable) {
    Log::Warning("<b>Sign In</b>: No network connection.");
    return;
  }
  // Disabled before the request starts, so a second click cannot begin another sign-in meanwhile.
  SetInteractable(false);
  SignIn();
}

Task<void> SignInButton::SignIn() {
  Ref<SignInButton> self(this);
  PlatformAccountService* accounts = PlatformAccountService::Instance();
  if (!accounts) co_return;
  bool signedIn = co_await accounts->ManualSignInAsync();
  if (self) ShowState(signedIn);
}
