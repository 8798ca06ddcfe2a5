// BlendstoreTest: tries out the formulation database and report libraries on one file.

#include "blendstore_test/BlendstoreTest.h"

int main(int argc, char* argv[]) { return blendstore_test::runBlendstoreTest(argc, argv); }
