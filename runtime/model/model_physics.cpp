/*
 * Tears down a model instance's Bullet physics by clearing its rigid-body and joint records, then
 * emptying and deleting the world and the objects that support it.
 */
#include "runtime/model/model_physics.h"

#include <btBulletDynamicsCommon.h>

#include "runtime/model/model_records.h"

namespace {

template <typename T>
void DeleteObject(T*& object) {
  // Nulling the pointer means a second teardown deletes nothing twice, since deleting null does
  // nothing.
  delete object;
  object = nullptr;
}

}  // namespace

int ReleaseModelPhysics(MODELDATA* instance) {
  const MODELBASEDATA* base = instance->base;
  // The counts come from the base, so the instance's arrays must hold that many entries; without
  // an array, its loop ends at once.
  for (int i = 0; i < base->rigidBodyCount && instance->rigidBodies != nullptr; ++i) {
    ReleaseModelRigidBody(&instance->rigidBodies[i]);
  }
  for (int i = 0; i < base->jointCount && instance->joints != nullptr; ++i) ReleaseModelJoint(&instance->joints[i]);
  ReleasePhysicsWorld(&instance->physics);
  return 0;
}

int ReleaseModelRigidBody(MODELRIGIDBODY* record) {
  DeleteObject(record->shape);
  // Only cleared here: a body in the world is deleted by the world loop together with its motion
  // state.
  record->body = nullptr;
  record->motionState = nullptr;
  return 0;
}

int ReleaseModelJoint(MODELJOINT* record) {
  record->constraint = nullptr;
  return 0;
}

int ReleasePhysicsWorld(MODELPHYSICSWORLD* physics) {
  btDiscreteDynamicsWorld* world = physics->world;
  if (world == nullptr) return -1;
  for (int i = world->getNumConstraints() - 1; i >= 0; --i) {
    btTypedConstraint* constraint = world->getConstraint(i);
    world->removeConstraint(constraint);
    delete constraint;
  }
  btCollisionObjectArray& objects = world->getCollisionObjectArray();
  for (int i = objects.size() - 1; i >= 0; --i) {
    btCollisionObject* object = objects[i];
    // Only rigid bodies carry a motion state, which has to be deleted separately from the body.
    if (object != nullptr && object->getInternalType() == btCollisionObject::CO_RIGID_BODY) {
      delete static_cast<btRigidBody*>(object)->getMotionState();
    }
    world->removeCollisionObject(object);
    delete object;
  }
  DeleteObject(physics->groundShape);
  DeleteObject(physics->world);
  DeleteObject(physics->solver);
  DeleteObject(physics->broadphase);
  DeleteObject(physics->dispatcher);
  DeleteObject(physics->collisionConfiguration);
  return 0;
}
