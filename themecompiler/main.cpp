/*
 * Constructing the application runs the command; main() only returns its result.
 */
#include "application.h"

int main(int argc, char **argv)
{
    Application app(argc, argv);
    return app.exitCode();
}
