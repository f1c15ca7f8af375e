#pragma once

// The chunk-preserving codec of WAV and AIFF/AIFC files: the data model, the
// PCM coding, the native reader and writer.
#include "audio/AudioFileContents.h"
#include "audio/AudioFileError.h"
#include "audio/AudioSaveFormat.h"
#include "audio/NativeReader.h"
#include "audio/NativeWriter.h"
#include "audio/PcmCoding.h"
