# The two entry points of the README, and the other build trees CI checks. Each
# target installs and builds what is missing.
BUILD ?= build
JOBS ?= $(shell nproc)
# Extra CMake options, read when $(BUILD) is first configured.
CMAKE_ARGS ?=

.PHONY: play test build deps configure clean test-release test-asan

play: build
	$(BUILD)/pondwander

# After ctest, the ink conformance summary ("ink-proof: N passed, M failed, K known"),
# which ctest hides for a passing test; the target's status stays ctest's.
test: build
	@cd $(BUILD) && rm -f ink-proof.txt && ctest --output-on-failure -j $(JOBS) --timeout 600; status=$$?; \
	  if [ -f ink-proof.txt ]; then cat ink-proof.txt; fi; exit $$status

build: configure
	cmake --build $(BUILD) -j $(JOBS)

configure: deps
	@[ -f $(BUILD)/build.ninja ] || cmake -S . -B $(BUILD) -G Ninja $(CMAKE_ARGS)

deps:
	@scripts/install-deps

# The whole suite on an optimised build (build-release).
test-release:
	@$(MAKE) --no-print-directory test BUILD=build-release CMAKE_ARGS="-DCMAKE_BUILD_TYPE=Release"

# The whole suite under AddressSanitizer and UBSan with leak checks (build-asan).
test-asan:
	@$(MAKE) --no-print-directory test BUILD=build-asan \
	  CMAKE_ARGS="-DCMAKE_BUILD_TYPE=Debug -DPW_SANITIZE=ON -DPW_BUILD_BENCH=OFF"

clean:
	rm -rf $(BUILD)
