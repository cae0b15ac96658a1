#pragma once
// For programs without a window of their own (benchmarks, fuzz targets):
// makes the one application object the window layer needs, on the
// offscreen platform unless another was chosen, the first time it is asked.
void EnsureOffscreenApplication();
