// Registration of the render module's component and asset types.

#include "platform/render/render.h"

// Binds render classes to the names that content files give as "type", such as "Material", so
// changing a string here breaks assets that use it.
void RegisterRenderTypes(TypeRegistry& registry) {
  registry.Add<SpriteSheet>("SpriteSheet");
  registry.Add<Material>("Material");
  // Abstract, since Draw and WorldBounds are pure virtual: only its subclasses can be
  // instantiated.
  registry.Add<Renderer>("Renderer");
  registry.Add<SortingGroup>("SortingGroup");
  registry.Add<SpriteRenderer>("SpriteRenderer");
  registry.Add<MeshFilter>("MeshFilter");
  registry.Add<MeshAsset>("MeshAsset");
  registry.Add<MeshRenderer>("MeshRenderer");
  registry.Add<LineRenderer>("LineRenderer");
  registry.Add<ParticleSystem>("ParticleSystem");
  registry.Add<Camera>("Camera");
  registry.Add<PostProcessVolume>("PostProcessVolume");
}
