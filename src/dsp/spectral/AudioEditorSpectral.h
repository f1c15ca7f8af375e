#pragma once

// The spectral engine in one include: geometry, state and mask, analysis and
// palette, brush and stroke, resynthesis.
#include "dsp/spectral/AudioEditorSpectralAnalysis.h"
#include "dsp/spectral/AudioEditorSpectralBrush.h"
#include "dsp/spectral/AudioEditorSpectralGeometry.h"
#include "dsp/spectral/AudioEditorSpectralMask.h"
#include "dsp/spectral/AudioEditorSpectralPalette.h"
#include "dsp/spectral/AudioEditorSpectralResynthesis.h"
#include "dsp/spectral/AudioEditorSpectralState.h"
#include "dsp/spectral/AudioEditorSpectralStroke.h"
