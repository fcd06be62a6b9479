/*
 * Builds the list of video inputs. It makes one TV4L2Device for each node that ScanV4L2Devices
 * accepts, in scan order, and then adds a TSyntheticDevice last when the environment gives it a
 * valid size.
 */
#include "CaptureDevices.h"

#include "SyntheticDevice.h"
#include "V4L2Device.h"

std::vector<std::unique_ptr<ICaptureDevice>> ListCaptureDevices(IV4L2Sys& ASys)
{
    std::vector<std::unique_ptr<ICaptureDevice>> Devices;
    for (TV4L2DeviceInfo& Info : ScanV4L2Devices(ASys))
        Devices.push_back(std::make_unique<TV4L2Device>(ASys, std::move(Info)));
    // Width and Height are only used when SizeFromEnvironment returns true.
    int Width = 0, Height = 0;
    if (TSyntheticDevice::SizeFromEnvironment(Width, Height))
        Devices.push_back(std::make_unique<TSyntheticDevice>(Width, Height));
    return Devices;
}

std::vector<std::unique_ptr<ICaptureDevice>> ListCaptureDevices()
{
    return ListCaptureDevices(SystemV4L2());
}
