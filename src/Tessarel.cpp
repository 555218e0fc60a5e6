#include "RunDriver.h"

int main(int argc, char** argv)
{
    return runTessarel(argc, argv);
}
