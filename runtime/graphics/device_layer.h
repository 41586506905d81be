// The Direct3D 9 device layer.
#pragma once

// 1 when the DirectDraw object and the main window both exist, else 0.
int CheckDisplayReady();
