#pragma once
// Every color value class of the library. The classes convert into one another, so each of their
// headers ends by including this one: including any of them makes all of them complete.

#include "huemetry/ColorADC.h"
#include "huemetry/ColorCMYK.h"
#include "huemetry/ColorGeneric.h"
#include "huemetry/ColorHunterLab.h"
#include "huemetry/ColorIlluminantObserver.h"
#include "huemetry/ColorLCh.h"
#include "huemetry/ColorLab.h"
#include "huemetry/ColorLuv.h"
#include "huemetry/ColorRGB.h"
#include "huemetry/ColorSpace.h"
#include "huemetry/ColorXYZ.h"
#include "huemetry/ColorYUV.h"
#include "huemetry/ColorYellowness.h"
#include "huemetry/ColorYxy.h"
#include "huemetry/CompandingType.h"
#include "huemetry/RGBSpaces.h"
