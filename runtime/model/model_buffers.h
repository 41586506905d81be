// The Direct3D buffers of models: the shared, write-only vertex and index
// buffers of a base, filled once (parts of one layout share blocks of at most
// 393,215 vertices and 786,431 indices), and the dynamic vertex buffer of
// each part of an instance. Released when the graphics end and rebuilt after
// the device is restored.
//
// The asynchronous flag of the two set-ups hands every Direct3D call to the
// main thread, for a loading worker; the release paths run on the main
// thread.
#pragma once

constexpr int kModelBlockVertexLimit = 393216;
constexpr int kModelBlockIndexLimit = 786432;

// 0 when built or when there is nothing to build (software mode, no hardware
// vertex path, already built); -1 for a bad or loading handle or a failed
// Direct3D call, with nothing left built.
int SetupModelBaseVertexBuffers(int baseHandle, int refreshFlag, int asyncFlag);
// 0; -1 for a bad handle (a loading one too, unless asyncFlag is set).
int SetupModelInstanceVertexBuffers(int instanceHandle, int asyncFlag);
// 0 (also when nothing was built); -1 for a bad or loading handle.
int ReleaseModelBaseDeviceObjects(int baseHandle);
// 0; -1 for a bad handle.
int ReleaseModelInstanceVertexBuffers(int instanceHandle);
int ReleaseAllModelDeviceObjects();
// Rebuilds every base and so the buffers of its instances; 0, or -1 when the
// model system is not started.
int RefreshAllModels(int asyncFlag);
