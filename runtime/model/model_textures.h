// The model system's fixed textures: an 8 x 8 white picture, a 256 x 8 ramp
// of four greys (both carried in the program) and a 256 x 8 linear grey
// ramp, in graphics that model drawing reads and that the device restore
// fills again (RestoreModelTextures).
#pragma once

struct BASEIMAGE;

// The picture of fixed texture `which` (kModelWhiteTexture ...); the caller
// releases it. 0, or -1 for another number or when memory runs out.
int LoadModelFixedTextureImage(int which, BASEIMAGE* image);
// Makes the graphics of the fixed textures that do not exist yet, with the
// creation settings of a fresh start and magenta as the transparent colour,
// into ModelSystem.fixedGraphs. 0, or -1 when the model system is not
// started or a graphic cannot be made.
int MakeModelFixedTextures();
// Fills the model system's fixed textures and the graphic of every material
// texture of every model base, and of every texture an instance replaced,
// from their pictures again. 0; -1 while the model system is not started.
int RestoreModelTextures();
