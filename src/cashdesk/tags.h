#pragma once
// Price tags.

// Inserts the built-in price-tag layouts into table maket when they are missing.
void CreateDefaultTagLayouts();
