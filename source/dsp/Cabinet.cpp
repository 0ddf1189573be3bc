#include "Cabinet.h"

// Placeholder until the cabinet tables land.
void Cabinet::select (int, int) {}
void Cabinet::Apply (Frame) {}
