#pragma once
// The pond level's note mechanic: blank notes wait on spots off the board, and a
// note shows its face only after it has been carried over pond cells for a second
// in all (it dries twice as fast elsewhere), its tile wobbling meanwhile. A dipped
// note is revealed and from then on is an ordinary note; one put down undipped
// flies back to a random free spot at once.

#include <optional>
#include <utility>
#include <vector>

#include "foundation/game_events.h"
#include "foundation/grid_cells.h"
#include "foundation/input_data.h"
#include "foundation/report_once.h"
#include "platform/content/content.h"
#include "platform/core/core.h"
#include "puzzle/note_reveal.h"
#include "puzzle/vevazu_note.h"

// One note's wetness in [0, 1] and the wobble of its tile while it is part wet.
class WateredNote {
 public:
  // Remembers the note's tile and its current scale; `time` is the game time now.
  WateredNote(VevazuNote* note, double time);

  bool IsNote(const VevazuNote* note) const { return note && _note.Get() == note; }
  // Wetness + amount, at most 1.
  void AddWater(float amount);
  // Wetness - amount, at least 0.
  void Dry(float amount);
  // Wetness 1, give or take float rounding: frame times summed one by one fall a
  // hair short of the whole second they add up to (0.6 - 0.4 + 0.8 dips).
  bool IsWatered() const { return _watered >= 1 - kRounding; }
  float Wetness() const { return _watered; }
  static constexpr float kRounding = 1e-4f;
  // Part wet: the tile's scale pulses, 0.1·|sin(6·(now - time))|·|sin(π·wetness)|
  // over the remembered scale on each axis; dry or dipped: the remembered scale.
  void Update();

 private:
  Ref<VevazuNote> _note;
  Ref<SceneObject> _noteMesh;  // the note's tile
  Vector3 _intialScale;        // the tile's local scale when the record was made
  double _time = 0;            // game time when the record was made
  float _watered = 0;
};

// The wetness records of the notes ever dipped into, in order of first dipping.
// Notes without a record are ignored.
class NoteWaterer {
 public:
  // Makes a record for a note that has none.
  void AddNote(VevazuNote* note);
  // The note's record gains the frame time.
  void Water(VevazuNote* note);
  // The note's record loses twice the frame time.
  void Dry(VevazuNote* note);
  // Every record's wobble, in list order.
  void Update();
  bool IsWatered(const VevazuNote* note) const;
  const WateredNote* Find(const VevazuNote* note) const;
  size_t Count() const { return _activeNotes.size(); }

 private:
  WateredNote* Record(const VevazuNote* note);
  std::vector<WateredNote> _activeNotes;
};

// The pond mechanic of one level, started by a configured event (`Initialize`).
// Spots are shared: a note is sent only to a spot no other note holds, lies on or
// is being put down on, as long as 51 random draws find one.
class DipNotesInWaterHandler : public Component {
 public:
  std::vector<Ref<VevazuNote>> _oldNotes;  // switched off when the mechanic starts
  std::vector<Ref<VevazuNote>> _notes;     // the notes of the mechanic, switched on when it starts
  Ref<SwapNotes> _swapNotes;               // reveals a dipped note
  Ref<InputData> _data;                    // the pointer's world point
  std::vector<Vector3> _fallbackPositions;  // spots off the board where undipped notes wait (whole cells)
  std::vector<Vector3> _pondPositions;     // the pond cells
  Ref<GameEvent> _noteMovementSound;       // raised for every move to a spot

  static constexpr int kMaxDraws = 51;           // draws of a spot before a taken one is accepted
  static constexpr float kScatterPause = 0.4f;   // seconds between the notes of the scatter
  static constexpr float kPondReach = 0.2f;      // a pond position this near the pointer's cell is under it

  template <class B>
  static void Describe(B& t) {
    t.Field("_oldNotes", &DipNotesInWaterHandler::_oldNotes);
    t.Field("_notes", &DipNotesInWaterHandler::_notes);
    t.Field("_swapNotes", &DipNotesInWaterHandler::_swapNotes);
    t.Field("_data", &DipNotesInWaterHandler::_data);
    t.Field("_fallbackPositions", &DipNotesInWaterHandler::_fallbackPositions);
    t.Field("_pondPositions", &DipNotesInWaterHandler::_pondPositions);
    t.Field("_noteMovementSound", &DipNotesInWaterHandler::_noteMovementSound);
    t.Operation("Initialize", &DipNotesInWaterHandler::Initialize);
    t.Operation("MoveNoteToRandomFallbackPosition", &DipNotesInWaterHandler::MoveNoteToRandomFallbackPosition);
    t.Check(&DipNotesInWaterHandler::CheckContent);
  }

  // Swaps the old notes for the mechanic's, then after `delay` seconds starts
  // listening to the hand and sends the notes to spots 0.4 s apart (a note in the
  // hand is left there); 0.4 s after the last, every note tests whether it is
  // solved. A new call restarts it.
  void Initialize(float delay);
  // Sends the note to a random free spot (0.25 s flight); with no spots configured
  // the note stays where it is.
  void MoveNoteToRandomFallbackPosition(VevazuNote* note);
  // The hand's news after every pick-up, swap and placement: an undipped note just
  // let go flies back to a spot; the note now carried is dipped.
  void NoteHolderUpdate(VevazuNote* noteInHand);
  // Whether the cell of `point` is a pond cell.
  bool IsOverPond(Vector3 point) const;
  static Vector3 RoundVector3(Vector3 v) { return GridCell::Round(v); }

  bool IsDipped(const VevazuNote* note) const;
  const std::vector<Vector3>& OccupiedFallbackPositions() const { return _occupiedFallbackPositions; }
  // The spot the note was last sent to and still holds, if any.
  std::optional<Vector3> SpotOf(const VevazuNote* note) const;
  const NoteWaterer& Waterer() const { return _waterer; }
  // The note the dipping routine works on, while it runs.
  VevazuNote* DippingNote() const { return _noteInHandRoutine.IsRunning() ? dipping_.Get() : nullptr; }
  bool IsListening() const { return listening_; }
  bool IsScattering() const { return scatter_.IsRunning(); }

  void OnDisable() override;

 private:
  Routine ScatterRoutine(float delay);
  Routine DippingRoutine(Ref<VevazuNote> note);
  void StartDipping(VevazuNote* note);
  // Gives up the spot the note was sent to, with its record (nothing without one).
  void FreeSpotUnder(VevazuNote* note);
  bool SpotTaken(Vector3 spot, const VevazuNote* moving) const;
  void CheckContent(ContentCheck& check) const;

  std::vector<Ref<VevazuNote>> _wateredNotes;        // dipped and revealed
  std::vector<Vector3> _occupiedFallbackPositions;   // spots currently held
  std::vector<std::pair<Ref<VevazuNote>, Vector3>> _notePositions;  // note -> the spot it was sent to
  RoutineHandle _noteInHandRoutine;                  // the dipping routine
  Ref<VevazuNote> _noteInHand;                       // the note last reported in the hand
  NoteWaterer _waterer;

  Ref<VevazuNote> dipping_;  // the dipping routine's note
  RoutineHandle scatter_;
  Subscription holder_;
  bool listening_ = false;
  ReportOnce reported_;
};
