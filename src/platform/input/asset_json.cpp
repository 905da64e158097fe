// Reading action maps and stand-alone actions from authored JSON.

#include <nlohmann/json.hpp>

#include "platform/input/input.h"

namespace {

using Json = nlohmann::json;
using ErrorFn = std::function<void(const std::string&)>;

// A missing key and a value that is not a string both give the fallback, so an absent "type" and
// `"type": 5` read the same way.
std::string Str(const Json& j, const char* key, const std::string& fallback = {}) {
  auto it = j.find(key);
  return (it != j.end() && it->is_string()) ? it->get<std::string>() : fallback;
}

// Takes either a bare path string or an object. Only the JSON shape is checked here; device,
// control and part names are checked when the binding reaches InputAction::AddBinding.
bool ReadBinding(const Json& j, InputBinding& b, const ErrorFn& error) {
  if (j.is_string()) {
    b.path = j.get<std::string>();
    return true;
  }
  if (!j.is_object()) {
    error("a binding is a control path or an object, got " + std::string(j.type_name()));
    return false;
  }
  // nlohmann::json keeps object members sorted by key, so "composite" is met before "down",
  // "left", "negative" or "up", whatever order the author wrote. The part branches rely on this:
  // they accept a member only once `b.composite` is set.
  for (auto& [key, value] : j.items()) {
    if (key == "path" && value.is_string()) b.path = value.get<std::string>();
    else if (key == "composite" && value.is_string()) b.composite = value.get<std::string>();
    else if (key == "scale" && value.is_number()) b.scale = value.get<float>();
    else if (value.is_string() && !b.composite.empty() && key != "path") {
      InputBindingPart p;
      p.name = key;
      p.path = value.get<std::string>();
      b.parts.push_back(std::move(p));
    } else if (value.is_array() && !b.composite.empty()) {
      // Several controls for one part ("up": ["Keyboard/w", "Keyboard/upArrow"]).
      for (auto& v : value) {
        if (!v.is_string()) continue;
        InputBindingPart p;
        p.name = key;
        p.path = v.get<std::string>();
        b.parts.push_back(std::move(p));
      }
    } else {
      // A part name without a composite also ends here: in {"path": "Keyboard/w", "up":
      // "Keyboard/s"} the member "up" rejects the whole binding.
      error("binding member \"" + key + "\" is not understood");
      return false;
    }
  }
  if (b.path.empty() && b.composite.empty()) {
    error("a binding needs a \"path\" or a \"composite\"");
    return false;
  }
  return true;
}

// Reads one action's definition into `out`; false when the action itself is unusable.
bool ReadAction(const Json& j, InputAction& out, const ErrorFn& error) {
  if (!j.is_object()) {
    error("an action is an object, got " + std::string(j.type_name()));
    return false;
  }
  std::string name = Str(j, "name");
  if (name.empty()) {
    error("an action needs a \"name\"");
    return false;
  }
  // Each level wraps the reporter it was given, so a message builds up its place from the outside
  // in, as in `map "Player": action "Jump": unknown member "foo"`.
  auto where = [&](const std::string& m) { error("action \"" + name + "\": " + m); };
  std::string type = Str(j, "type", "Button");
  InputActionType t;
  if (type == "Button") t = InputActionType::Button;
  else if (type == "Value") t = InputActionType::Value;
  else {
    where("unknown type \"" + type + "\" (Button, Value)");
    return false;
  }
  // The default follows the type: a Value action with no "valueType" is an Axis, so a Vector2
  // action has to say so.
  std::string valueType = Str(j, "valueType", t == InputActionType::Value ? "Axis" : "Button");
  InputValueType vt;
  if (valueType == "Button") vt = InputValueType::Button;
  else if (valueType == "Axis") vt = InputValueType::Axis;
  else if (valueType == "Vector2") vt = InputValueType::Vector2;
  else {
    where("unknown valueType \"" + valueType + "\" (Button, Axis, Vector2)");
    return false;
  }
  // Replaces the whole definition in `out`, including bindings it had before. From here on the
  // action counts as usable: later problems are reported, but the function still returns true.
  out = InputAction(name, t, vt);
  std::string interaction = Str(j, "interaction", "press");
  // InputAction::HoldTime() takes a negative time to mean the default hold time of the settings.
  float holdTime = -1;
  if (auto it = j.find("holdTime"); it != j.end()) {
    if (it->is_number() && it->get<float>() >= 0) holdTime = it->get<float>();
    else where("\"holdTime\" must be a number of seconds, at least 0");
  }
  if (interaction == "press") out.SetInteraction(InputInteraction::Press);
  else if (interaction == "release") out.SetInteraction(InputInteraction::Release);
  else if (interaction == "hold") out.SetInteraction(InputInteraction::Hold, holdTime);
  else where("unknown interaction \"" + interaction + "\" (press, release, hold)");
  if (t == InputActionType::Value && out.Interaction() != InputInteraction::Press) {
    where("interactions apply to button actions only");
    out.SetInteraction(InputInteraction::Press);
  }
  if (auto it = j.find("bindings"); it != j.end()) {
    if (!it->is_array()) {
      where("\"bindings\" must be an array");
    } else {
      for (auto& bj : *it) {
        InputBinding b;
        if (!ReadBinding(bj, b, where)) continue;
        std::string err;
        // A rejected binding is dropped and the rest are kept. AddBinding's message already names
        // the action, so it goes to `error`; `where` would name it twice.
        if (!out.AddBinding(std::move(b), &err)) error(err);
      }
    }
  }
  for (auto& [key, value] : j.items()) {
    (void)value;
    if (key != "name" && key != "type" && key != "valueType" && key != "interaction" && key != "holdTime" &&
        key != "bindings")
      where("unknown member \"" + key + "\"");
  }
  return true;
}

// Null comes back only when the name is missing or not a string. Without a usable "actions" array
// the map is returned empty, and a bad action costs only itself.
std::shared_ptr<InputActionMap> ReadMap(const Json& j, const ErrorFn& error) {
  // The check with contains() has to come first: `j` is const, and the const operator[] of
  // nlohmann::json requires the key to exist.
  if (!j.is_object() || !j.contains("name") || !j["name"].is_string()) {
    error("an action map is an object with a \"name\"");
    return nullptr;
  }
  auto map = std::make_shared<InputActionMap>(j["name"].get<std::string>());
  auto where = [&](const std::string& m) { error("map \"" + map->Name() + "\": " + m); };
  auto it = j.find("actions");
  if (it == j.end() || !it->is_array()) {
    where("\"actions\" must be an array");
    return map;
  }
  for (auto& aj : *it) {
    InputAction def;
    if (!ReadAction(aj, def, where)) continue;
    // The first definition of a name wins; later ones are reported and dropped.
    if (map->FindAction(def.Name())) {
      where("action \"" + def.Name() + "\" is defined twice");
      continue;
    }
    // The map creates its own action and then takes over the definition. Assignment leaves `map_`
    // alone, so the action still knows the map that AddAction gave it.
    InputAction& a = map->AddAction(def.Name(), def.Type(), def.ValueType());
    a = def;
  }
  return map;
}

}  // namespace

// Appends to the maps the asset already has. The result is the number of messages logged, so 0
// means everything was understood, while a positive count may still come with usable maps.
int InputActionAsset::ReadMapsText(const std::string& jsonArray, const std::string& label) {
  int errors = 0;
  ErrorFn error = [&](const std::string& m) {
    ++errors;
    Log::Error(label + ": " + m);
  };
  // With exceptions turned off, malformed text gives a discarded value instead of a throw.
  Json j = Json::parse(jsonArray, nullptr, false);
  if (j.is_discarded() || !j.is_array()) {
    error("the action maps are not a JSON array");
    return errors;
  }
  for (auto& mj : j)
    if (auto m = ReadMap(mj, error)) _maps.push_back(std::move(m));
  return errors;
}

bool FieldTraits<std::shared_ptr<InputActionMap>>::Read(const ContentValue& v, std::shared_ptr<InputActionMap>& out,
                                                        LoadContext& ctx) {
  bool ok = true;
  ErrorFn error = [&](const std::string& m) {
    ok = false;
    ctx.Error(m);
  };
  // The loader's JSON is not ours to walk: read the map from its text.
  Json j = Json::parse(v.Dump(), nullptr, false);
  // Text that failed to parse is a discarded value, which is not an object, so ReadMap reports it
  // and returns null.
  out = ReadMap(j, error);
  return out != nullptr;
}

bool FieldTraits<InputAction>::Read(const ContentValue& v, InputAction& out, LoadContext& ctx) {
  ErrorFn error = [&](const std::string& m) { ctx.Error(m); };
  Json j = Json::parse(v.Dump(), nullptr, false);
  // A component's own action may go unnamed: it keeps the name its field gives it.
  if (j.is_object() && !j.contains("name")) j["name"] = out.Name().empty() ? "Action" : out.Name();
  return ReadAction(j, out, error);
}
