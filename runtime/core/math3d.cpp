/*
 * Matrix, vector, plane and rectangle arithmetic written through out pointers. Matrices act on row
 * vectors, so VectorTransform4 dots (x, y, z, w) with each column, and translations, including the
 * look-at eye offset, sit in row 3. The look-at and half-space builders rely on the vector helpers
 * below them, and the inverse takes its cofactors from the local Minor.
 */
#include "runtime/core/math3d.h"

#include <cmath>
#include <cstring>

namespace {

// A determinant whose magnitude is below this counts as zero and makes CreateInverseMatrix return
// -1.
constexpr float kInverseEpsilon = 1.0e-7f;

float Length(float x, float y, float z) { return std::sqrt(x * x + y * y + z * z); }

// The 3 x 3 minor of m without row r and column c.
float Minor(const MATRIX& m, int r, int c) {
  float a[9];
  int n = 0;
  for (int i = 0; i < 4; ++i) {
    if (i == r) continue;
    for (int j = 0; j < 4; ++j) {
      if (j == c) continue;
      a[n++] = m.m[i][j];
    }
  }
  // Expands the 3 x 3 determinant of the kept entries along its first row.
  return a[0] * (a[4] * a[8] - a[5] * a[7]) - a[1] * (a[3] * a[8] - a[5] * a[6]) + a[2] * (a[3] * a[7] - a[4] * a[6]);
}

}  // namespace

int CreateIdentityMatrix(MATRIX* out) {
  std::memset(out, 0, sizeof(*out));
  for (int i = 0; i < 4; ++i) out->m[i][i] = 1.0f;
  return 0;
}

int CreateMultiplyMatrix(MATRIX* out, const MATRIX* a, const MATRIX* b) {
  // The product is built in a local first, so out may be the same record as a or b.
  MATRIX product;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      product.m[r][c] = a->m[r][0] * b->m[0][c] + a->m[r][1] * b->m[1][c] + a->m[r][2] * b->m[2][c] +
                        a->m[r][3] * b->m[3][c];
    }
  }
  // A null out discards the product; 0 is still returned.
  if (out != nullptr) *out = product;
  return 0;
}

int CreateTransposeMatrix(MATRIX* out, const MATRIX* in) {
  MATRIX t;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) t.m[r][c] = in->m[c][r];
  }
  *out = t;
  return 0;
}

int CreateInverseMatrix(MATRIX* out, const MATRIX* in) {
  float cofactor[4][4];
  for (int r = 0; r < 4; ++r) {
    // The sign alternates with r + c: + at (0,0), - at (0,1) and (1,0).
    for (int c = 0; c < 4; ++c) cofactor[r][c] = (((r + c) & 1) ? -1.0f : 1.0f) * Minor(*in, r, c);
  }
  float det = 0.0f;
  for (int c = 0; c < 4; ++c) det += in->m[0][c] * cofactor[0][c];
  // On this -1 path out is left untouched.
  if (det > -kInverseEpsilon && det < kInverseEpsilon) return -1;
  // The inverse is the transposed cofactor matrix over the determinant.
  for (int r = 0; r < 4; ++r) {
    // Every cofactor and the determinant were read from in before this loop, so out may be the
    // same record as in.
    for (int c = 0; c < 4; ++c) out->m[r][c] = cofactor[c][r] / det;
  }
  return 0;
}

int CreateViewportMatrix(MATRIX* out, float centreX, float centreY, float width, float height) {
  // Maps x in -1..1 to centreX minus or plus width/2 and flips y, so y = 1 lands at centreY -
  // height/2; z passes through. Example: width 640 and centreX 320 send x = 1 to 640.
  std::memset(out, 0, sizeof(*out));
  out->m[0][0] = width * 0.5f;
  out->m[1][1] = -height * 0.5f;
  out->m[2][2] = 1.0f;
  out->m[3][0] = centreX;
  out->m[3][1] = centreY;
  out->m[3][3] = 1.0f;
  return 0;
}

int CreateLookAtMatrix(MATRIX* out, const VECTOR* eye, const VECTOR* target, const VECTOR* up) {
  VECTOR z, x, y;
  // z points from eye to target; x = up cross z and y = z cross x form a perpendicular basis,
  // normalised only after both crosses.
  VectorSub(&z, target, eye);
  VectorCross(&x, up, &z);
  VectorCross(&y, &z, &x);
  VectorNormalize(&x, &x);
  VectorNormalize(&y, &y);
  VectorNormalize(&z, &z);
  const VECTOR* axes[3] = {&x, &y, &z};
  // Each axis fills a column and row 3 holds minus its dot with eye, so eye itself maps to the
  // origin.
  for (int c = 0; c < 3; ++c) {
    out->m[0][c] = axes[c]->x;
    out->m[1][c] = axes[c]->y;
    out->m[2][c] = axes[c]->z;
    out->m[3][c] = -VectorDot(axes[c], eye);
  }
  out->m[0][3] = out->m[1][3] = out->m[2][3] = 0.0f;
  out->m[3][3] = 1.0f;
  return 0;
}

int CreateHalfSpaceFromPointNormal(HALFSPACE* out, const VECTOR* point, const VECTOR* normal) {
  VECTOR n;
  VectorNormalize(&n, normal);
  out->a = n.x;
  out->b = n.y;
  out->c = n.z;
  // d makes the given point satisfy a x + b y + c z + d = 0.
  out->d = -VectorDot(&n, point);
  return 0;
}

int VectorNormalize(VECTOR* out, const VECTOR* in) {
  float length = Length(in->x, in->y, in->z);
  out->x = in->x / length;
  out->y = in->y / length;
  out->z = in->z / length;
  return 0;
}

VECTOR* VectorNormalizeXYZ(VECTOR* out, float x, float y, float z) {
  float length = Length(x, y, z);
  out->x = x / length;
  out->y = y / length;
  out->z = z / length;
  return out;
}

int VectorSub(VECTOR* out, const VECTOR* a, const VECTOR* b) {
  *out = VECTOR{a->x - b->x, a->y - b->y, a->z - b->z};
  return 0;
}

int VectorCross(VECTOR* out, const VECTOR* a, const VECTOR* b) {
  *out = VECTOR{a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x};
  return 0;
}

float VectorDot(const VECTOR* a, const VECTOR* b) { return a->x * b->x + a->y * b->y + a->z * b->z; }

int VectorTransform(VECTOR* out, const VECTOR* v, const MATRIX* m) {
  float w;
  // w = 1 so the translation in row 3 applies; the resulting w is discarded.
  return VectorTransform4(out, &w, v, 1.0f, m);
}

int VectorTransform4(VECTOR* outXyz, float* outW, const VECTOR* v, float w, const MATRIX* m) {
  float in[4] = {v->x, v->y, v->z, w};
  float r[4];
  for (int c = 0; c < 4; ++c) r[c] = in[0] * m->m[0][c] + in[1] * m->m[1][c] + in[2] * m->m[2][c] + in[3] * m->m[3][c];
  *outXyz = VECTOR{r[0], r[1], r[2]};
  *outW = r[3];
  return 0;
}

int ClipRect(RECT* rect, const RECT* clip) {
  // An inverted rectangle is first made empty, then each edge is clamped. Example: left 10 and
  // right 20 against a clip of 30..40 both clamp to 30, giving zero width.
  if (rect->right < rect->left) rect->right = rect->left;
  if (rect->bottom < rect->top) rect->bottom = rect->top;
  auto clamp = [](LONG v, LONG lo, LONG hi) { return v < lo ? lo : (v > hi ? hi : v); };
  rect->bottom = clamp(rect->bottom, clip->top, clip->bottom);
  rect->top = clamp(rect->top, clip->top, clip->bottom);
  rect->right = clamp(rect->right, clip->left, clip->right);
  rect->left = clamp(rect->left, clip->left, clip->right);
  return 0;
}
