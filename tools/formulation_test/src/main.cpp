// BlendstoreTest: tries out the formulation database and report libraries on one file.

#include "BlendstoreTest.h"

int main(int argc, char* argv[]) { return blendstore_test::runBlendstoreTest(argc, argv); }
