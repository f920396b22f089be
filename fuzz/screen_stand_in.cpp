// The fuzz targets read text; they have no terminal whose size could change.
#include "terminal/screen.h"

void query_video_mode() {}
