#pragma once
// Small steps the level devices and their older tap twins share: each does
// nothing when its object is unset.

#include "platform/audio/audio.h"
#include "platform/core/core.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"

inline void SetObjectActive(const Ref<SceneObject>& o, bool active) {
  if (SceneObject* s = o.Get()) s->SetActive(active);
}

inline void EnableCollider(const Ref<Collider2D>& c, bool enabled) {
  if (Collider2D* collider = c.Get()) collider->SetEnabled(enabled);
}

// Plays or stops the particles.
inline void SetParticlesPlaying(const Ref<ParticleSystem>& p, bool play) {
  ParticleSystem* particles = p.Get();
  if (!particles) return;
  if (play) particles->Play();
  else particles->Stop();
}

inline void PlayAudio(const Ref<AudioSource>& a) {
  if (AudioSource* source = a.Get()) source->Play();
}
