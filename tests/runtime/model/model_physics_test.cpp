// The physics teardown on a real Bullet world that has run a few steps:
// constraints, rigid bodies with and without motion states, a plain
// collision object and a static ground, each Bullet object of the test
// telling when it is destroyed. The order is checked against the trace, and
// the sanitizers' leak check covers what the trace does not.
#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "runtime/model/model_physics.h"
#include "runtime/model/model_release.h"
#include "tests/runtime/model/model_fixture.h"

namespace {

std::vector<std::string> gTrace;

template <typename Bullet>
class Traced : public Bullet {
 public:
  template <typename... Args>
  explicit Traced(std::string name, Args&&... args) : Bullet(std::forward<Args>(args)...), name_(std::move(name)) {}
  ~Traced() override { gTrace.push_back(name_); }

 private:
  std::string name_;
};

// A motion state that also runs a check when it goes (the teardown is then
// under way).
class WatchedMotionState : public Traced<btDefaultMotionState> {
 public:
  using Traced::Traced;
  ~WatchedMotionState() override {
    if (onDelete) onDelete();
  }
  std::function<void()> onDelete;
};

// A simulation as a model's creator would make it: three bodies joined by
// constraints, one without a motion state, a plain collision object and a
// static ground, records pointing at them, after a few steps of falling
// onto each other.
struct Simulation {
  explicit Simulation(MODELPHYSICSWORLD* block) : physics(block) {
    physics->collisionConfiguration = new Traced<btDefaultCollisionConfiguration>("configuration");
    physics->dispatcher = new Traced<btCollisionDispatcher>("dispatcher", physics->collisionConfiguration);
    physics->broadphase = new Traced<btDbvtBroadphase>("broadphase");
    physics->solver = new Traced<btSequentialImpulseConstraintSolver>("solver");
    physics->world = new Traced<btDiscreteDynamicsWorld>("world", physics->dispatcher, physics->broadphase,
                                                         physics->solver, physics->collisionConfiguration);
    physics->world->setGravity(btVector3(0, -10, 0));
    physics->groundShape = new Traced<btStaticPlaneShape>("ground shape", btVector3(0, 1, 0), 0);

    auto* ground = new Traced<btRigidBody>("ground", 0.0f, nullptr, physics->groundShape);
    physics->world->addRigidBody(ground);
    AddBody("a", true, btVector3(0, 1, 0));
    auto* trigger = new Traced<btCollisionObject>("trigger");
    trigger->setCollisionShape(physics->groundShape);
    physics->world->addCollisionObject(trigger);
    AddBody("b", true, btVector3(0.5f, 1.8f, 0));
    AddBody("c", false, btVector3(-0.5f, 2.5f, 0));

    const btVector3 top(0, 0.5f, 0);
    const btVector3 bottom(0, -0.5f, 0);
    constraints.push_back(new Traced<btPoint2PointConstraint>("joint a-b", *bodies[0], *bodies[1], top, bottom));
    constraints.push_back(new Traced<btPoint2PointConstraint>("joint b-c", *bodies[1], *bodies[2], top, bottom));
    constraints.push_back(new Traced<btHingeConstraint>("hinge c", *bodies[2], btVector3(0, 0, 0), btVector3(0, 0, 1)));
    for (btTypedConstraint* constraint : constraints) physics->world->addConstraint(constraint);
    for (int i = 0; i < 30; ++i) physics->world->stepSimulation(1.0f / 60.0f, 1);
  }

  void AddBody(const std::string& name, bool withMotionState, const btVector3& at) {
    auto* shape = new Traced<btSphereShape>("shape " + name, 0.5f);
    btTransform place;
    place.setIdentity();
    place.setOrigin(at);
    WatchedMotionState* motion = withMotionState ? new WatchedMotionState("motion " + name, place) : nullptr;
    btVector3 inertia(0, 0, 0);
    shape->calculateLocalInertia(1.0f, inertia);
    auto* body = new Traced<btRigidBody>("body " + name, 1.0f, motion, shape, inertia);
    if (motion == nullptr) body->setWorldTransform(place);
    physics->world->addRigidBody(body);
    shapes.push_back(shape);
    bodies.push_back(body);
    motionStates.push_back(motion);
  }

  // The creator's records: a shape of its own and two references per body,
  // one reference per joint.
  void FillRecords(MODELRIGIDBODY* rigidBodies, MODELJOINT* joints) {
    for (size_t i = 0; i < bodies.size(); ++i) {
      rigidBodies[i].shape = shapes[i];
      rigidBodies[i].body = bodies[i];
      rigidBodies[i].motionState = motionStates[i];
    }
    for (size_t i = 0; i < constraints.size(); ++i) joints[i].constraint = constraints[i];
  }

  MODELPHYSICSWORLD* physics;
  std::vector<btCollisionShape*> shapes;
  std::vector<btRigidBody*> bodies;
  std::vector<WatchedMotionState*> motionStates;
  std::vector<btTypedConstraint*> constraints;
};

// The record's shapes first; then the constraints and the collision objects
// from the last added to the first, each motion state just before its body;
// then the ground shape, the world, and what the world used, in reverse.
const std::vector<std::string> kTeardownOrder = {
    "shape a",   "shape b",   "shape c",
    "hinge c",   "joint b-c", "joint a-b",
    "body c",    "motion b",  "body b",       "trigger", "motion a", "body a", "ground",
    "ground shape", "world",  "solver", "broadphase", "dispatcher", "configuration",
};

TEST(ModelPhysics, TheWorldIsTornDownInOrder) {
  gTrace.clear();
  MODELBASEDATA base = {};
  base.rigidBodyCount = 3;
  base.jointCount = 3;
  MODELDATA instance = {};
  instance.base = &base;
  MODELRIGIDBODY rigidBodies[3] = {};
  MODELJOINT joints[3] = {};
  instance.rigidBodies = rigidBodies;
  instance.joints = joints;
  Simulation simulation(&instance.physics);
  simulation.FillRecords(rigidBodies, joints);

  EXPECT_EQ(0, ReleaseModelPhysics(&instance));
  EXPECT_EQ(kTeardownOrder, gTrace);
  for (const MODELRIGIDBODY& record : rigidBodies) {
    EXPECT_EQ(nullptr, record.shape);
    EXPECT_EQ(nullptr, record.body);
    EXPECT_EQ(nullptr, record.motionState);
  }
  for (const MODELJOINT& record : joints) EXPECT_EQ(nullptr, record.constraint);
  const MODELPHYSICSWORLD empty = {};
  EXPECT_EQ(0, std::memcmp(&empty, &instance.physics, sizeof(empty)));
}

// Without a world nothing of the block is removed or deleted.
TEST(ModelPhysics, ABlockWithoutAWorldKeepsItsObjects) {
  gTrace.clear();
  MODELPHYSICSWORLD physics = {};
  Simulation simulation(&physics);
  btDiscreteDynamicsWorld* world = physics.world;
  physics.world = nullptr;
  const MODELPHYSICSWORLD kept = physics;
  EXPECT_EQ(-1, ReleasePhysicsWorld(&physics));
  EXPECT_EQ(0, std::memcmp(&kept, &physics, sizeof(kept)));
  EXPECT_TRUE(gTrace.empty());
  physics.world = world;
  EXPECT_EQ(0, ReleasePhysicsWorld(&physics));
  EXPECT_EQ(16u, gTrace.size());
  for (btCollisionShape* shape : simulation.shapes) delete shape;
}

using ModelInstancePhysics = ModelTest;

// Inside the instance's delete callback the teardown comes after the
// instance's buffers, slots, work blocks and chains, and before its
// textures and its reference to the base.
TEST_F(ModelInstancePhysics, TheDeleteCallbackTearsDownBetweenBuffersAndTextures) {
  gTrace.clear();
  const int base = MakeTestBase({{0, 0, 0, 3, 3, 0}}, &loader_, {.rigidBodies = 3, .joints = 3});
  const int handle = MakeTestInstance(base, &loader_);
  ASSERT_EQ(0, SetupModelBaseVertexBuffers(base, 0, 0));
  MODELDATA* instance = InstanceRecord(handle);
  Simulation simulation(&instance->physics);
  simulation.FillRecords(loader_.rigidBodies.data(), loader_.joints.data());

  struct Seen {
    bool ran = false;
    bool buffersGone = false;
    bool slotsAndBlocksGone = false;
    bool texturesKept = false;
    bool baseHeld = false;
  } seen;
  simulation.motionStates[0]->onDelete = [&] {
    seen.ran = true;
    seen.buffersGone = instance->parts[0].dynamicBuffer == nullptr;
    seen.slotsAndBlocksGone = instance->attachUsed == 0 && instance->workBlock0 == nullptr &&
                              instance->frames[0].workBlock1 == nullptr && instance->chain == nullptr &&
                              instance->frames[0].chain == nullptr;
    seen.texturesKept = instance->textures[0].inUse == 1 && instance->textures[0].graph != -1;
    seen.baseHeld = BaseRecord(base) != nullptr && BaseRecord(base)->instanceCount == 1;
  };

  ASSERT_EQ(0, DeleteHandle(&ModelHandleManage, handle));
  EXPECT_TRUE(seen.ran);
  EXPECT_TRUE(seen.buffersGone);
  EXPECT_TRUE(seen.slotsAndBlocksGone);
  EXPECT_TRUE(seen.texturesKept);
  EXPECT_TRUE(seen.baseHeld);
  EXPECT_EQ(kTeardownOrder, gTrace);
  EXPECT_EQ(nullptr, loader_.rigidBodies[2].body);
  EXPECT_EQ(nullptr, loader_.joints[0].constraint);
  EXPECT_EQ(0, DeleteHandle(&ModelBaseHandleManage, base));
  EXPECT_EQ(blocksBefore_, MemLiveBlockCount());
}

// A base without rigid bodies runs no teardown, whatever the instance has:
// its joints keep their references and its world stays the creator's.
TEST_F(ModelInstancePhysics, NoRigidBodiesNoTeardown) {
  gTrace.clear();
  const int base = MakeTestBase({{0, 0, 0, 3, 3, 0}}, &loader_, {.rigidBodies = 0, .joints = 3});
  const int handle = MakeTestInstance(base, &loader_);
  MODELPHYSICSWORLD physics = {};
  Simulation simulation(&physics);
  simulation.FillRecords(loader_.rigidBodies.data(), loader_.joints.data());
  InstanceRecord(handle)->physics = physics;
  ASSERT_EQ(0, DeleteHandle(&ModelHandleManage, handle));
  EXPECT_TRUE(gTrace.empty());
  EXPECT_EQ(simulation.constraints[0], loader_.joints[0].constraint);
  EXPECT_EQ(simulation.shapes[0], loader_.rigidBodies[0].shape);
  for (MODELRIGIDBODY& record : loader_.rigidBodies) ReleaseModelRigidBody(&record);
  EXPECT_EQ(0, ReleasePhysicsWorld(&physics));
  EXPECT_EQ(kTeardownOrder.size(), gTrace.size());
  EXPECT_EQ(0, DeleteHandle(&ModelBaseHandleManage, base));
}

}  // namespace
