// Vectors, 4 x 4 matrices, half-space equations and the integer rectangle
// clip shared by the camera, projection, draw area, masks, shapes, models
// and the software renderer. Pure arithmetic on caller-owned records: the
// projections that default to the screen's aspect live with graphics
// (runtime/graphics/projection.h).
//
// Matrices are row-major with points as row vectors on the left (point x
// matrix), translation in row 3; the coordinate system is left-handed. No
// function allocates; the results live in caller-owned records.
#pragma once

#include "platform/base/wintypes.h"

struct VECTOR {
  float x, y, z;
};

struct MATRIX {
  float m[4][4];
};

// a x + b y + c z + d = 0 on the surface; (a, b, c) is the unit normal.
struct HALFSPACE {
  float a, b, c, d;
};

int CreateIdentityMatrix(MATRIX* out);
int CreateMultiplyMatrix(MATRIX* out, const MATRIX* a, const MATRIX* b);
int CreateTransposeMatrix(MATRIX* out, const MATRIX* in);
int CreateInverseMatrix(MATRIX* out, const MATRIX* in);
int CreateViewportMatrix(MATRIX* out, float centreX, float centreY, float width, float height);
int CreateLookAtMatrix(MATRIX* out, const VECTOR* eye, const VECTOR* target, const VECTOR* up);
int CreateHalfSpaceFromPointNormal(HALFSPACE* out, const VECTOR* point, const VECTOR* normal);

int VectorNormalize(VECTOR* out, const VECTOR* in);
VECTOR* VectorNormalizeXYZ(VECTOR* out, float x, float y, float z);
int VectorSub(VECTOR* out, const VECTOR* a, const VECTOR* b);
int VectorCross(VECTOR* out, const VECTOR* a, const VECTOR* b);
float VectorDot(const VECTOR* a, const VECTOR* b);
int VectorTransform(VECTOR* out, const VECTOR* v, const MATRIX* m);
int VectorTransform4(VECTOR* outXyz, float* outW, const VECTOR* v, float w, const MATRIX* m);

// Clamps rect into clip edge by edge; a rectangle outside the clip collapses
// to zero width or height rather than being rejected.
int ClipRect(RECT* rect, const RECT* clip);
