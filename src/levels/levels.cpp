/*
 * Adds the levels' component types to the registry it is given, one call per type, each under a
 * string spelled exactly like its class. It runs straight through without conditions and keeps no
 * state of its own, so whatever it sets up lives in the registry.
 */
#include "levels/levels.h"

// The string and the template argument are separate: the compiler does not compare them, so
// renaming a class leaves its registered name as it was, and a mistyped string still builds. A
// class left out of the list causes no build error here either. When adding a type, write both
// parts and check them against each other.
void RegisterLevelTypes(TypeRegistry& registry) {
  // Traversal points and level devices.
  registry.Add<Molehill>("Molehill");
  registry.Add<SpecialMolehill>("SpecialMolehill");
  registry.Add<LongLadder>("LongLadder");
  registry.Add<BigJump>("BigJump");
  registry.Add<HoseConnector>("HoseConnector");
  registry.Add<Lightplug>("Lightplug");
  registry.Add<Glade>("Glade");
  registry.Add<GladeEvent>("GladeEvent");

  // The fat fly.
  registry.Add<FatFly>("FatFly");
  registry.Add<FatFlyStopper>("FatFlyStopper");
  registry.Add<RepositionFatFly>("RepositionFatFly");
  registry.Add<FatFlyEvent>("FatFlyEvent");

  // Hideouts and group hiding.
  registry.Add<Hideout>("Hideout");
  registry.Add<HideoutEvent>("HideoutEvent");
  registry.Add<HideoutTimer>("HideoutTimer");
  registry.Add<GroupHiding>("GroupHiding");

  // The older tap twins.
  registry.Add<Interactable_FatFly>("Interactable_FatFly");
  registry.Add<Interactable_FrenchFly>("Interactable_FrenchFly");
  registry.Add<Interactable_MoveTo>("Interactable_MoveTo");
  registry.Add<Interactable_GardenHose>("Interactable_GardenHose");
  // This name cannot be formed by putting the prefix before the device's name: the device is
  // "Lightplug" with a small p. The same goes for "Interactable_MoleHill" and "Molehill", so copy
  // these strings exactly.
  registry.Add<Interactable_LightPlug>("Interactable_LightPlug");
  registry.Add<Interactable_MoleHill>("Interactable_MoleHill");

  // Motion stack and procedural flight.
  registry.Add<MotionSourceBase>("MotionSourceBase");
  registry.Add<SinusoidConfiguration>("SinusoidConfiguration");
  registry.Add<SinusoidFlying>("SinusoidFlying");
  registry.Add<FireflySprite>("FireflySprite");
  registry.Add<SmallFly>("SmallFly");
  registry.Add<PartyAnimation>("PartyAnimation");
  registry.Add<MotionController>("MotionController");
  registry.Add<FireflyOrganizer>("FireflyOrganizer");
  registry.Add<FireflyEventHandler>("FireflyEventHandler");

  // Ambient animals and distance keeping.
  registry.Add<Animal>("Animal");
  registry.Add<DistanceKeeper>("DistanceKeeper");
  registry.Add<FlipSpriteByMovement>("FlipSpriteByMovement");

  // Page fold, spline and random decoration.
  registry.Add<FoldableSprite>("FoldableSprite");
  registry.Add<CatmullRomSpline>("CatmullRomSpline");
  registry.Add<CatmullRomLineRenderer>("CatmullRomLineRenderer");
  registry.Add<CatmullRomEdgeCollider2D>("CatmullRomEdgeCollider2D");
  registry.Add<RandomMeshPicker>("RandomMeshPicker");
  registry.Add<RandomRotationAtStart>("RandomRotationAtStart");
  registry.Add<MoveableOnGrid>("MoveableOnGrid");

  // Animation, placement and decoration helpers.
  registry.Add<Wiggle>("Wiggle");
  registry.Add<RotateTransform>("RotateTransform");
  registry.Add<TurdSpriteAnimation>("TurdSpriteAnimation");
  registry.Add<FlyToDestination>("FlyToDestination");
  registry.Add<MovingSecondOrderDynamicsTarget>("MovingSecondOrderDynamicsTarget");
  registry.Add<RepositionTransforms>("RepositionTransforms");
  registry.Add<FlipSpriteRepositionAction>("FlipSpriteRepositionAction");
  registry.Add<WarpRepositionAction>("WarpRepositionAction");
  registry.Add<PlaceObject>("PlaceObject");
  registry.Add<BackpackSprite>("BackpackSprite");
  registry.Add<ParticleFlipByVelocity>("ParticleFlipByVelocity");
  registry.Add<VuvivavaruTurnHelper>("VuvivavaruTurnHelper");

  // Water level.
  registry.Add<WaterheightController>("WaterheightController");
  registry.Add<ApplyWaterheightChange>("ApplyWaterheightChange");
  registry.Add<AddWorldFactByWaterheight>("AddWorldFactByWaterheight");
  registry.Add<FloatingGarbage>("FloatingGarbage");
  registry.Add<PondFiller>("PondFiller");
  registry.Add<WaterDrainController>("WaterDrainController");
  registry.Add<BlockedWaterPipe>("BlockedWaterPipe");
  registry.Add<FrightenedFish>("FrightenedFish");
  registry.Add<ActivateByPosition>("ActivateByPosition");
  registry.Add<SampleOffMeshLink>("SampleOffMeshLink");

  // Story-bound level scripts.
  registry.Add<FliesFriendsOrFood>("FliesFriendsOrFood");
  registry.Add<CollectibleFly>("CollectibleFly");
  registry.Add<FlyGraveyard>("FlyGraveyard");
  // This type and the two after it each have a Describe template that lists their fields and
  // operations by name, and each hands over a CheckContent that reports unset references. A new
  // field on them needs its line in Describe, not a change here.
  registry.Add<MollyController>("MollyController");
  registry.Add<BuddyController>("BuddyController");
  registry.Add<TunnelBuilder>("TunnelBuilder");

  // One-off level scenes.
  registry.Add<SingingBird>("SingingBird");
  registry.Add<Snail>("Snail");
  registry.Add<SnailBanana>("SnailBanana");
  registry.Add<Sunflower>("Sunflower");
  registry.Add<VevazuStartsSleeping>("VevazuStartsSleeping");
  // Registered separately from "Interactable_GardenHose" above; the two are different classes, and
  // neither entry stands in for the other.
  registry.Add<GardenHose>("GardenHose");
  registry.Add<SleepingVevazuContent>("SleepingVevazuContent");

  // Stork and party scenes.
  registry.Add<StorkShadow>("StorkShadow");
  registry.Add<StorkSteve>("StorkSteve");
  registry.Add<PartyInsectsSpawner>("PartyInsectsSpawner");
}
