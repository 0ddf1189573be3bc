#include "core/PluginProcessor.h"
int main() { GravelmoorAudioProcessor p; return 0; }
