/*
 * Prints the line describe_card() returns for a note with untidy whitespace.
 */
#include <iostream>
#include <string>

std::string describe_card(const std::string& body);

int main() { std::cout << describe_card("  Tide gauges\n\tread in range. ") << '\n'; }
