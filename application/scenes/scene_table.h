// The frame loop's scene table: the scene each id names. An id with no
// scene of its own (0, 1, 2, 7, 14 and up, negatives, and the ids of scenes
// not built yet) gives the debug menu; the end id is the loop's own.
#pragma once

class CScene;

CScene* CreateScene(int id, int param);
