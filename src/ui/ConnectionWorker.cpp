#include "ui/ConnectionWorker.h"
