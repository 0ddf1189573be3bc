#include "PedalComponents.h"

#include "EditorResources.h"
#include "pedals/Pedal.h"

PedalComponent::PedalComponent()
    : bodyPngData (EditorResources::resource_UI_pedales_png.data),
      bodyPngSize (EditorResources::resource_UI_pedales_png.size)
{
}

PedalComponent::~PedalComponent() = default;

void PedalComponent::setPedal (Pedal* slot)
{
    pedal = slot;
    repaint();
}

bool PedalComponent::bodyColourForType (int, juce::Colour&) { return false; }

void PedalComponent::paint (juce::Graphics&) {}

titleComponent::titleComponent() = default;
titleComponent::~titleComponent() = default;
void titleComponent::paint (juce::Graphics&) {}

PedalBoardComponent::PedalBoardComponent() = default;
PedalBoardComponent::~PedalBoardComponent() = default;
void PedalBoardComponent::paint (juce::Graphics&) {}

PedalLoopComponent::PedalLoopComponent() = default;
PedalLoopComponent::~PedalLoopComponent() = default;
void PedalLoopComponent::paint (juce::Graphics&) {}
