/*
 * Holds the process-wide storage settings, works out the data and cloud folders, loads the AES key
 * and vector, and provides the file operations and integer preferences. Whole-file writes go to a
 * temporary file that is flushed and then renamed over the target, so the target holds either the
 * old or the new content. Preferences are cached from one JSON file in the data folder and written
 * back through that same path. Settings, test hook and preference cache are statics without locks,
 * so calls that use them must not overlap between threads.
 */
#include "platform/storage/storage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

StorageConfig& ConfigRef() {
  static StorageConfig config;
  return config;
}

std::function<bool(const std::string&)>& BeforeRenameHook() {
  static std::function<bool(const std::string&)> hook;
  return hook;
}

// Turns "/a//" into "/a" but keeps a lone "/", which would otherwise become an empty path.
std::string StripTrailingSeparators(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

// Reads errno, so it has to run before another system call can overwrite the code of the failure.
std::string ErrnoText(const std::string& what, const std::string& path) {
  return what + " '" + path + "': " + std::strerror(errno);
}

// Writes all of `bytes` to `fd`, retrying short writes and interruptions.
bool WriteAll(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// Flushes a folder's entries so a rename inside it survives a power cut.
void SyncDirectory(const std::string& dir) {
  // An empty `dir` comes from a bare file name and means the current folder. Failures are ignored
  // because the rename has already happened; only its durability is in question.
  int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

// ---------------------------------------------------------------------------

void Storage::Configure(StorageConfig config) { ConfigRef() = std::move(config); }

const StorageConfig& Storage::Config() { return ConfigRef(); }

// An empty variable counts as unset. With XDG_DATA_HOME unset and HOME=/home/u the result is
// /home/u/.local/share/pondwander; without either, the path starts at the current folder.
std::string Storage::DefaultDataFolder() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg) return StripTrailingSeparators(std::string(xdg) + "/pondwander");
  const char* home = std::getenv("HOME");
  std::string base = (home && *home) ? std::string(home) : std::string(".");
  return StripTrailingSeparators(base + "/.local/share/pondwander");
}

// Worked out anew at each call, so a Configure takes effect on the next path asked for.
std::string Storage::DataFolder() {
  const auto& c = ConfigRef();
  if (!c.dataDir.empty()) return StripTrailingSeparators(c.dataDir);
  return DefaultDataFolder();
}

std::string Storage::CloudFolder() {
  const auto& c = ConfigRef();
  if (!c.cloudDir.empty()) return StripTrailingSeparators(c.cloudDir);
  fs::path data(DataFolder());
  // The default is a sibling of the data folder: "/x/data" gives "/x/pondwander-cloud". This
  // relies on DataFolder stripping trailing slashes, as the parent of "/x/data/" would be
  // "/x/data" itself. A bare "data" has no parent and falls back to ".".
  fs::path parent = data.parent_path();
  if (parent.empty()) parent = ".";
  return (parent / "pondwander-cloud").string();
}

bool Storage::LoadCryptoSettings(const std::string& path, std::string* error) {
  std::string text;
  if (!ReadWholeFile(path, text, error)) return false;
  try {
    JsonValue j = JsonValue::Parse(text);
    auto key = j.GetKind() == JsonValue::Kind::Object ? j.Find("aesKey") : std::nullopt;
    auto iv = j.GetKind() == JsonValue::Kind::Object ? j.Find("aesIv") : std::nullopt;
    if (!key || !iv || key->GetKind() != JsonValue::Kind::String || iv->GetKind() != JsonValue::Kind::String) {
      SetError(error, path + ": needs the text members \"aesKey\" and \"aesIv\"");
      return false;
    }
    // AES-256 in CBC mode: a key of 32 bytes and a vector of 16. A wrong one would
    // otherwise surface only as a save that cannot be written or read.
    std::string bytes;
    if (!Base64Decode(key->AsString(), bytes) || bytes.size() != 32) {
      SetError(error, path + ": \"aesKey\" is not the base64 text of 32 bytes");
      return false;
    }
    if (!Base64Decode(iv->AsString(), bytes) || bytes.size() != 16) {
      SetError(error, path + ": \"aesIv\" is not the base64 text of 16 bytes");
      return false;
    }
    // Stored only after both members have passed, so a failed load leaves the earlier settings
    // whole. The settings keep the base64 text, not the decoded bytes.
    ConfigRef().aesKeyBase64 = key->AsString();
    ConfigRef().aesIvBase64 = iv->AsString();
    return true;
  } catch (const JsonError& e) {
    SetError(error, path + ": " + e.what());
    return false;
  }
}

// ---------------------------------------------------------------------------

bool FileExists(const std::string& path) {
  // stat follows symbolic links, so a link to a regular file counts as a file, while a folder does
  // not.
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool ReadWholeFile(const std::string& path, std::string& out, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    SetError(error, ErrnoText("cannot open", path));
    return false;
  }
  std::ostringstream ss;
  // An empty file sets the fail bit on `ss`, not on `in`, so it passes the check below and reads
  // as an empty string.
  ss << in.rdbuf();
  if (in.bad()) {
    SetError(error, ErrnoText("cannot read", path));
    return false;
  }
  out = std::move(ss).str();
  return true;
}

bool EnsureDirectory(const std::string& path, std::string* error) {
  if (path.empty()) return true;
  std::error_code ec;
  if (fs::is_directory(path, ec)) return true;
  fs::create_directories(path, ec);
  // Another process may create the folder between the check and the call, so an error counts only
  // if the folder is still not there.
  if (ec && !fs::is_directory(path)) {
    SetError(error, "cannot create folder '" + path + "': " + ec.message());
    return false;
  }
  return true;
}

// The temporary file sits beside its target because rename cannot cross file systems. The name is
// fixed, so two writers of the same path must not run at once.
std::string AtomicTempPath(const std::string& path) { return path + ".tmp"; }

void SetBeforeRenameHookForTests(std::function<bool(const std::string& path)> hook) {
  BeforeRenameHook() = std::move(hook);
}

// The order matters: the data is flushed before the rename, or a power cut could leave the new
// name on incomplete content, and the folder is flushed after it so the rename itself lasts. On
// failure the target stays as it was and the temporary file is removed.
bool WriteFileAtomic(const std::string& path, std::string_view bytes, std::string* error) {
  std::string dir = fs::path(path).parent_path().string();
  if (!EnsureDirectory(dir, error)) return false;
  const std::string temp = AtomicTempPath(path);
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    SetError(error, ErrnoText("cannot create", temp));
    return false;
  }
  bool ok = WriteAll(fd, bytes);
  if (!ok) SetError(error, ErrnoText("cannot write", temp));
  if (ok && ::fsync(fd) != 0) {
    ok = false;
    SetError(error, ErrnoText("cannot flush", temp));
  }
  // Closes even after a failed write, so the descriptor is not leaked; testing `ok` keeps the
  // first error's text from being replaced.
  if (::close(fd) != 0 && ok) {
    ok = false;
    SetError(error, ErrnoText("cannot close", temp));
  }
  // A hook that returns false stands for a crash at the worst moment: the new data is complete but
  // not yet in place.
  if (ok && BeforeRenameHook() && !BeforeRenameHook()(path)) {
    ok = false;
    SetError(error, "write of '" + path + "' interrupted before it was put in place");
  }
  if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
    ok = false;
    SetError(error, ErrnoText("cannot replace", path));
  }
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  SyncDirectory(dir);
  return true;
}

bool DeleteFileIfExists(const std::string& path, std::string* error) {
  // A file that is already missing counts as deleted.
  if (::unlink(path.c_str()) == 0 || errno == ENOENT) return true;
  SetError(error, ErrnoText("cannot delete", path));
  return false;
}

// An existing target is replaced. A move to another file system fails, as rename does not copy.
bool RenameFile(const std::string& from, const std::string& to, std::string* error) {
  if (::rename(from.c_str(), to.c_str()) != 0) {
    SetError(error, ErrnoText("cannot move '" + from + "' to", to));
    return false;
  }
  SyncDirectory(fs::path(to).parent_path().string());
  return true;
}

// ---------------------------------------------------------------------------
// Preferences: read once, written whole at every change.

namespace {
struct PreferenceStore {
  bool loaded = false;
  std::string loadedFrom;
  std::map<std::string, int> values;
};
PreferenceStore& Prefs() {
  static PreferenceStore store;
  return store;
}
std::string PreferencesPath() { return Storage::DataFolder() + "/preferences.json"; }

PreferenceStore& LoadedPrefs() {
  auto& p = Prefs();
  std::string path = PreferencesPath();
  // The cache belongs to one path, so a changed data folder triggers a fresh read.
  if (p.loaded && p.loadedFrom == path) return p;
  // Marked as loaded before the read, so a missing or broken file gives an empty cache instead of
  // being tried again at each lookup.
  p.loaded = true;
  p.loadedFrom = path;
  p.values.clear();
  std::string text;
  if (!FileExists(path) || !ReadWholeFile(path, text)) return p;
  try {
    JsonValue j = JsonValue::Parse(text);
    if (j.GetKind() != JsonValue::Kind::Object) return p;
    for (const std::string& key : j.Keys()) {
      auto v = j.Find(key);
      // Members of other kinds are skipped, and since WritePrefs puts out only `values`, they
      // leave the file at the next change.
      if (v && v->GetKind() == JsonValue::Kind::Integer) p.values[key] = static_cast<int>(v->AsInteger());
    }
  } catch (const JsonError&) {
    // A broken preferences file only costs the stored toggles; start empty.
  }
  return p;
}

void WritePrefs(const PreferenceStore& p) {
  JsonValue o = JsonValue::Object();
  // The map is sorted by key, so the same preferences produce the same file whatever order they
  // were set in.
  for (auto& [k, v] : p.values) o.Set(k, JsonValue::Integer(v));
  WriteFileAtomic(PreferencesPath(), o.Dump());
}
}  // namespace

int Preferences::GetInt(const std::string& key, int defaultValue) {
  auto& p = LoadedPrefs();
  auto it = p.values.find(key);
  return it == p.values.end() ? defaultValue : it->second;
}

void Preferences::SetInt(const std::string& key, int value) {
  auto& p = LoadedPrefs();
  p.values[key] = value;
  WritePrefs(p);
}

bool Preferences::HasKey(const std::string& key) { return LoadedPrefs().values.count(key) > 0; }

void Preferences::DeleteKey(const std::string& key) {
  auto& p = LoadedPrefs();
  // Deleting an unknown key changes nothing, so it skips the disk write.
  if (p.values.erase(key) > 0) WritePrefs(p);
}

// Only marks the cache as stale; the file is read at the next access.
void Preferences::Reload() { Prefs().loaded = false; }
