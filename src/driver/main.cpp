#include "driver/driver.h"

int main() {
    coefgen::runProgram();
}
