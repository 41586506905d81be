// Projection matrices for the camera. A negative aspect asks for the
// screen's own (height over width), which graphics keeps here each time the
// screen size changes; before any screen is set it is three quarters.
#pragma once

#include "runtime/core/math3d.h"

void SetDefaultAspectScreenSize(int width, int height);

int CreatePerspectiveFovMatrix(MATRIX* out, float fov, float zNear, float zFar, float aspect);
int CreateOrthoMatrix(MATRIX* out, float size, float zNear, float zFar, float aspect);
