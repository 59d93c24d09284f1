# The two commands of the README; both set the machine up by themselves.
.PHONY: demo test build
demo:
	tools/demo.sh
test:
	tools/test.sh
build:
	tools/build.sh
