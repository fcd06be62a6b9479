#pragma once

#include "CaptureTypes.h"

#include <memory>
#include <vector>

class IV4L2Sys;

// The video-input devices: the V4L2 capture nodes, then the synthetic camera when VELORA_SYNTHETIC_CAMERA
// names its size.
std::vector<std::unique_ptr<ICaptureDevice>> ListCaptureDevices(IV4L2Sys& ASys);
std::vector<std::unique_ptr<ICaptureDevice>> ListCaptureDevices();
