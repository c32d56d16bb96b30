/*
 * Program entry point; all start-up work happens in Startup::run.
 */
#include "app/Startup.h"

int main(int argc, char* argv[])
{
    return viruro::Startup::run(argc, argv);
}
