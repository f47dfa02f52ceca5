// A program that does nothing: what starting any program under wine costs.
int main()
{
    return 0;
}
