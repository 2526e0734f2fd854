// dryer-sim: plays the dryer's Display I/O on a pseudo-terminal.
int runLinkSimulator(int argc, char** argv);

int main(int argc, char** argv)
{
    return runLinkSimulator(argc, argv);
}
