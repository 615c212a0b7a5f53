// The example of docs/writing-a-form.md.
#pragma once
#include <string>

struct AddressFormResult {
  bool ran = false;
  std::string name;  // the NAME field of the current record afterwards
  double amount = 0;
};

// Opens `table` (a DBF with the text fields NAME and CITY) shared, shows the address form
// for its first record and reads it modally.
AddressFormResult runAddressForm(const std::string& table);
