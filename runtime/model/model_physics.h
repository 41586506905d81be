// The teardown of a model instance's Bullet simulation, run by the
// instance's delete callback when its base has rigid bodies. Nothing here
// makes a world or steps it: the creator of the instance's physics does.
//
// Order: each rigid-body record's own object (its collision shape) and the
// references of the rigid-body and joint records; then, in the world, the
// constraints and then the collision objects (each rigid body's motion state
// with it), last index first, so that a removal never moves what is still to
// be visited; then the objects of the world block, the world before the
// solver, broadphase, dispatcher and collision configuration it uses.
#pragma once

struct MODELDATA;
struct MODELRIGIDBODY;
struct MODELJOINT;
struct MODELPHYSICSWORLD;

// 0.
int ReleaseModelPhysics(MODELDATA* instance);
int ReleaseModelRigidBody(MODELRIGIDBODY* record);
int ReleaseModelJoint(MODELJOINT* record);
// 0; -1, with nothing removed or deleted, when the block holds no world.
int ReleasePhysicsWorld(MODELPHYSICSWORLD* physics);
