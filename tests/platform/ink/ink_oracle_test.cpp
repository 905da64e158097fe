// Cross-checks against the inkjs runtime live in ink_oracle_test (added with the content).
