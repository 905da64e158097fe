/*
 * Records component hooks and operations as "label:hook" lines in one list, so tests can compare
 * the order of calls across objects. RegisterProbeTypes has to run before a scene names "Probe",
 * and Describe lists the fields and operations under the names used in data.
 */
#pragma once
// A component that writes every hook it receives into one shared journal.

#include <string>
#include <vector>

#include "platform/content/content.h"

// One list for the whole process: lines stay until a test clears them.
inline std::vector<std::string>& Journal() {
  static std::vector<std::string> j;
  return j;
}

class Probe : public Component {
 public:
  std::string _label;
  bool _deactivateSelfOnAwake = false;
  void Awake() override {
    Note("Awake");
    // Comes after Note, so the Awake line precedes any hook the deactivation causes.
    if (_deactivateSelfOnAwake) Owner().SetActive(false);
  }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void Update() override {
    if (_logUpdates) Note("Update");
  }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }
  void Ping() { Note("Ping"); }
  void Add(int v) { Note("Add " + std::to_string(v)); }
  void Say(std::string s) { Note("Say " + s); }
  bool _logUpdates = false;

  template <class B>
  static void Describe(B& t) {
    t.Field("_label", &Probe::_label);
    t.Field("_deactivateSelfOnAwake", &Probe::_deactivateSelfOnAwake);
    t.Field("_logUpdates", &Probe::_logUpdates);
    t.Operation("Ping", &Probe::Ping);
    t.Operation("Add", &Probe::Add);
    t.Operation("Say", &Probe::Say);
  }

 private:
  // The label is read at each call, so setting it later renames only the lines that follow.
  void Note(const std::string& hook) { Journal().push_back((_label.empty() ? Owner().Name() : _label) + ":" + hook); }
};

inline void RegisterProbeTypes(TypeRegistry& r) { r.Add<Probe>("Probe"); }
