#pragma once
// Everything the device control library offers its callers.

#include "krx520_device_library/DeviceInitializationParameters.h"
#include "krx520_device_library/KRX520DeviceDataControl.h"
#include "krx520_device_library/KRX520DeviceException.h"
#include "krx520_device_library/KRX520DeviceFactory.h"
#include "krx520_device_library/KRX520DeviceInterface.h"
#include "krx520_device_library/KRX520DeviceLibraryVersion.h"
#include "krx520_device_library/KRX520Exception.h"
#include "krx520_device_library/Register.h"
#include "krx520_device_library/SampleBuffer.h"
